/*
 * Drives ManualClock, and in the last test the real clock too, from threads that block in
 * sleep_for or sleep_until and report waking over a channel. In the manual-clock tests the order
 * is fixed: start the sleeper, wait until it is armed, advance or stop, receive, then join.
 */
#include "core/util/clock.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/util/channel.h"

namespace vorla {
namespace {

using namespace std::chrono_literals;

TEST(ManualClockTest, TimeMovesOnlyWhenAdvanced) {
  const auto start = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15};
  ManualClock clock(start);
  const auto before = clock.now();
  clock.advance(1500ms);
  EXPECT_EQ(clock.now() - before, 1500ms);
  EXPECT_EQ(clock.wall_now(), start + 1500ms);
}

// Sleeps for `delay` on its own thread, then sends `value`.
std::thread sleeper(Clock& clock, Clock::Duration delay, Sender<int> woke, int value) {
  return std::thread([&clock, delay, woke = std::move(woke), value] {
    // The default token can't request a stop, so here the clock alone ends the sleep.
    clock.sleep_for(delay);
    woke.send(value);
  });
}

TEST(ManualClockTest, ASleeperWakesOnlyOnceItsDelayHasFullyPassed) {
  ManualClock clock;
  auto [sender, woke] = make_channel<int>();
  std::thread sleeping = sleeper(clock, 420ms, sender, 1);
  // The delay counts from the moment the thread calls sleep_for. Were the clock advanced by 419 ms
  // before that, the deadline would be 839 ms and recv below would hang.
  ASSERT_TRUE(clock.wait_for_sleepers(1));

  clock.advance(419ms);
  EXPECT_TRUE(clock.wait_for_sleepers(1, 0ms)) << "one millisecond short: still waiting";
  EXPECT_EQ(woke.try_recv(), std::nullopt);

  clock.advance(1ms);
  EXPECT_EQ(woke.recv(), 1);
  EXPECT_TRUE(clock.wait_until_no_sleepers());
  sleeping.join();
}

TEST(ManualClockTest, WaitForSleepersTimesOutWhenNobodySleeps) {
  ManualClock clock;
  EXPECT_FALSE(clock.wait_for_sleepers(1, 10ms));
}

TEST(ManualClockTest, ASleeperTheClockHasPassedNoLongerCounts) {
  ManualClock clock;
  auto [sender, woke] = make_channel<int>();
  std::thread first = sleeper(clock, 100ms, sender, 1);
  std::thread second = sleeper(clock, 500ms, sender, 2);
  ASSERT_TRUE(clock.wait_for_sleepers(2));
  // Elapsed time is now 100 ms, which meets the first deadline exactly and leaves the second 400
  // ms ahead.
  clock.advance(100ms);
  // At once, whether or not the first sleeper's thread has run yet.
  EXPECT_FALSE(clock.wait_for_sleepers(2, 0ms)) << "the first sleeper is due";
  EXPECT_TRUE(clock.wait_for_sleepers(1, 0ms)) << "the second still waits";
  EXPECT_EQ(woke.recv(), 1);
  clock.advance(400ms);
  EXPECT_EQ(woke.recv(), 2);
  EXPECT_TRUE(clock.wait_until_no_sleepers());
  first.join();
  second.join();
}

TEST(ClockTest, SleepUntilEndsAtTheDeadlineOrAtAStopRequest) {
  ManualClock manual;
  for (Clock* clock : std::initializer_list<Clock*>{&manual, &real_clock()}) {
    EXPECT_TRUE(clock->sleep_until(clock->now(), {})) << "a deadline already come";
    std::stop_source wake;
    auto [sender, woke] = make_channel<bool>();
    std::thread sleeper(
        [&, sender] { sender.send(clock->sleep_until(clock->now() + 1h, wake.get_token())); });
    // Only ManualClock can tell that a thread sleeps. On the real clock the stop may come before
    // or during the sleep, and both must give false.
    if (clock == &manual) {
      ASSERT_TRUE(manual.wait_for_sleepers(1));
    }
    wake.request_stop();
    EXPECT_EQ(woke.recv(), false) << "woken an hour early";
    sleeper.join();
  }
  EXPECT_TRUE(manual.wait_until_no_sleepers(0ms)) << "a woken sleeper no longer counts";
}

}  // namespace
}  // namespace vorla
