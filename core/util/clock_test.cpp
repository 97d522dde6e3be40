#include "core/util/clock.h"

#include <gtest/gtest.h>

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
  EXPECT_TRUE(clock.wait_for_sleepers(1, 0ms)) << "one millisecond short: still waiting";
  EXPECT_EQ(fired.try_recv(), std::nullopt);

  clock.advance(1ms);
  EXPECT_EQ(fired.recv(), 1);
  EXPECT_TRUE(clock.wait_until_no_sleepers());
}

TEST(ManualClockTest, WaitForSleepersTimesOutWhenNobodySleeps) {
  ManualClock clock;
  EXPECT_FALSE(clock.wait_for_sleepers(1, 10ms));
}

TEST(ManualClockTest, ASleeperTheClockHasPassedNoLongerCounts) {
  ManualClock clock;
  auto [sender, fired] = make_channel<int>();
  ASSERT_TRUE(run_after(clock, 100ms, [sender] { sender.send(1); }));
  ASSERT_TRUE(run_after(clock, 500ms, [] {}));
  ASSERT_TRUE(clock.wait_for_sleepers(2));
  clock.advance(100ms);
  // At once, whether or not the first timer's thread has run yet.
  EXPECT_FALSE(clock.wait_for_sleepers(2, 0ms)) << "the first timer is due";
  EXPECT_TRUE(clock.wait_for_sleepers(1, 0ms)) << "the second still waits";
  EXPECT_EQ(fired.recv(), 1);
  clock.advance(400ms);
  EXPECT_TRUE(clock.wait_until_no_sleepers());
}

TEST(RealClockTest, RunAfterRunsTheTask) {
  auto [sender, fired] = make_channel<int>();
  ASSERT_TRUE(run_after(real_clock(), 1ms, [sender] { sender.send(2); }));
  EXPECT_EQ(fired.recv(), 2);
}

}  // namespace
}  // namespace vorla
