/*
 * Builds an application state on fakes in a scratch folder and takes it down again. Time for the
 * state comes from a manual clock that the destructor pushes forward, while send_command and the
 * teardown poll in real time. The status helpers pick their payloads out of the lines the shell
 * has recorded.
 */
#include "app/state/testing/harness.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "core/util/oneshot.h"

namespace vorla::testing {
namespace {

std::filesystem::path fresh_folder() {
  // The process id separates test programs running at once and the counter separates harnesses
  // within one; remove_all clears a folder left by an earlier process with the same id.
  static std::atomic<int> counter{0};
  auto folder = std::filesystem::temp_directory_path() /
                ("vorla-app-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

Harness::Harness(FakeCaptureHost::Setup microphone_setup,
                 std::shared_ptr<SetupServices> setup_services)
    : folder(fresh_folder()),
      microphone(std::make_shared<FakeCaptureHost>(std::move(microphone_setup))) {
  const AppPaths paths = AppPaths::inside(folder);
  auto runners = AppRunners::start(clock);
  if (!runners)
    throw std::runtime_error(runners.error().display());
  state = std::make_shared<AppState>(AppStateParts{
      .shell = shell,
      .audio = spawn_audio_thread(microphone),
      .paths = paths,
      .setup_services = setup_services ? std::move(setup_services) : setup,
      .desktop = desktop,
      .clock = clock_owner,
      .runners = std::move(*runners),
  });
}

Harness::~Harness() {
  // A stop waits for the running task, which may sleep on the clock (a setup run's pause),
  // so the clock moves on until the runners have stopped.
  state->status.store(status::Idle{});
  // The stop blocks, so it runs on another thread while this one advances the clock an hour after
  // each 5 ms wait.
  auto stopped = std::async(std::launch::async, [this] { state->runners.stop(); });
  while (stopped.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
    clock.advance(std::chrono::hours(1));
  std::filesystem::remove_all(folder);
}

bool Harness::finish_due_timers() {
  // The posted task serves as a marker: its reply shows that the timers have got that far, and a
  // missing reply counts as false.
  auto [reply, answer] = make_oneshot<bool>();
  state->runners.timers->post(
      [reply = std::move(reply)]() mutable { std::move(reply).send(true); });
  return std::move(answer).recv().value_or(false);
}

FakeCaptureHost::Setup Harness::one_second_of_speech() {
  FakeCaptureHost::Setup setup;
  setup.scripts = {{std::vector<float>(48000, 0.25f)}};
  return setup;
}

std::vector<std::string> status_payloads(const std::vector<std::string>& lines) {
  std::vector<std::string> payloads;
  for (const auto& line : lines) {
    // The prefix "status " has 7 characters, so substr(7) leaves just the JSON.
    if (line.starts_with("status "))
      payloads.push_back(line.substr(7));
  }
  return payloads;
}

bool last_status_is(const std::vector<std::string>& lines, std::string_view json) {
  const auto payloads = status_payloads(lines);
  return !payloads.empty() && payloads.back() == json;
}

std::vector<std::string> Harness::statuses() const {
  return status_payloads(shell->calls());
}

bool Harness::send_command(HotkeyEvent event) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Empty until commands are served. Once it is there, the event is sent one time and that
    // result is returned, with no retry.
    if (const auto commands = state->hotkey_commands.get())
      return commands->send(event);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace vorla::testing
