/*
 * Turns each desktop request into one line of text in a shared list and wakes the threads waiting
 * on it. The wait functions test the whole list from its start, not just new lines.
 */
#include "app/state/testing/fake_shell.h"

#include <algorithm>

namespace vorla::testing {

void FakeShell::emit_event(std::string_view name, std::string payload_json) {
  record(std::string(name) + " " + payload_json);
}

void FakeShell::show_overlay(std::optional<PhysicalPosition> position) {
  record(position
             ? "overlay show " + std::to_string(position->x) + "," + std::to_string(position->y)
             : std::string("overlay show"));
}

void FakeShell::hide_overlay() {
  record("overlay hide");
}
void FakeShell::show_main_window() {
  record("main window show");
}
void FakeShell::exit(int code) {
  record("exit " + std::to_string(code));
}
void FakeShell::restart() {
  record("restart");
}

void FakeShell::record(std::string line) {
  {
    // The inner scope ends the lock before the notify, so a woken waiter can take the mutex at
    // once.
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(line));
  }
  changed_.notify_all();
}

std::vector<std::string> FakeShell::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> FakeShell::calls_starting_with(std::string_view prefix) const {
  std::vector<std::string> matching;
  // calls() returns a copy, so moving lines out of it leaves the record intact.
  for (auto& line : calls()) {
    if (line.starts_with(prefix))
      matching.push_back(std::move(line));
  }
  return matching;
}

bool FakeShell::wait_until(
    const std::function<bool(const std::vector<std::string>&)>& matches) const {
  std::unique_lock lock(mutex_);
  // The predicate runs with the mutex held, so it must use the lines it is given; calling calls()
  // from it would lock the mutex twice.
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return matches(calls_); });
}

bool FakeShell::wait_for(std::string_view prefix, std::size_t count) const {
  return wait_until([&](const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
             return l.starts_with(prefix);
           })) >= count;
  });
}

}  // namespace vorla::testing
