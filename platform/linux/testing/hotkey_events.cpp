/*
 * Collects a listener's events by polling its channel, in one loop that covers both the wait for
 * the expected count and the quiet time after it.
 */
#include "platform/linux/testing/hotkey_events.h"

#include <chrono>
#include <thread>

namespace vorla::testing {

std::vector<HotkeyEvent> receive_events(HotkeyListener& listener, std::size_t count) {
  using std::chrono::steady_clock;
  constexpr auto kQuiet = std::chrono::milliseconds(300);
  std::vector<HotkeyEvent> events;
  const auto deadline = steady_clock::now() + std::chrono::seconds(10);
  auto last_event = steady_clock::now();
  // With a count of 2, the loop goes on after the second event until 300 ms pass without another;
  // a third event starts those 300 ms again. The deadline bounds both phases.
  while (steady_clock::now() < deadline &&
         (events.size() < count || steady_clock::now() - last_event < kQuiet)) {
    if (auto event = listener.events().try_recv()) {
      events.push_back(*event);
      last_event = steady_clock::now();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return events;
}

}  // namespace vorla::testing
