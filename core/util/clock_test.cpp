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

TEST(ManualClockTest, TimerFiresOnlyOnceItsDelayHasFullyPassed) {
  ManualClock clock;
  auto [sender, fired] = make_channel<int>();
  ASSERT_TRUE(run_after(clock, 420ms, [sender] { sender.send(1); }));
  ASSERT_TRUE(clock.wait_for_sleepers(1));

  clock.advance(419ms);
  // A moment of real time for a wrongly woken timer to show itself.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(fired.try_recv(), std::nullopt) << "one millisecond short: still waiting";

  clock.advance(1ms);
  EXPECT_EQ(fired.recv(), 1);
  EXPECT_TRUE(clock.wait_until_no_sleepers());
}

TEST(ManualClockTest, WaitForSleepersTimesOutWhenNobodySleeps) {
  ManualClock clock;
  EXPECT_FALSE(clock.wait_for_sleepers(1, 10ms));
}

TEST(RealClockTest, RunAfterRunsTheTask) {
  auto [sender, fired] = make_channel<int>();
  ASSERT_TRUE(run_after(real_clock(), 1ms, [sender] { sender.send(2); }));
  EXPECT_EQ(fired.recv(), 2);
}

}  // namespace
}  // namespace vorla
