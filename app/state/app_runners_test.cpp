/*
 * Starts the four runners on a clock the test moves by hand, gives them work, stops them, and then
 * checks that their threads have ended, that delayed tasks were dropped and that the log shows the
 * order of stopping.
 */
#include "app/state/app_runners.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/util/channel.h"
#include "core/util/testing/log_capture.h"
#include "core/util/testing/threads.h"

namespace vorla {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRunnerNames[] = {"vorla-timers", "vorla-pipeline", "vorla-setup",
                                        "vorla-updates"};

TEST(AppRunnersTest, StopJoinsEveryRunnerThoseThatPostToTheTimersFirst) {
  testing::LogCapture log;
  ManualClock clock;
  auto runners = AppRunners::start(clock);
  ASSERT_TRUE(runners);
  auto [sender, ran] = make_channel<std::string>();
  // One task on each that is running when the stop comes, and a delayed one behind it.
  for (TaskRunner* runner : {runners->timers.get(), runners->pipeline.get(), runners->setup.get(),
                             runners->updates.get()}) {
    ASSERT_TRUE(runner->post([sender, runner] { sender.send(runner->name()); }));
    // The manual clock stands still until the test advances it, so this task cannot come due
    // before the stop.
    ASSERT_TRUE(runner->post_after(1h, [sender] { sender.send("a delayed task"); }));
  }
  for (int task = 0; task < 4; ++task)
    ASSERT_TRUE(ran.recv());
  // Finding the threads by name now gives meaning to their absence after the stop.
  for (const char* name : kRunnerNames)
    EXPECT_TRUE(testing::thread_named(name)) << name;

  runners->stop();
  // Two hours pass the one-hour delay, so a delayed task that survived the stop would be due.
  clock.advance(2h);
  for (const char* name : kRunnerNames)
    EXPECT_TRUE(testing::wait_for_threads_to_end(name)) << name << " is joined";
  EXPECT_EQ(ran.try_recv(), std::nullopt) << "the delayed tasks are dropped";
  const std::string text = log.text();
  std::size_t previous = 0;
  for (const char* name : {"vorla-updates", "vorla-setup", "vorla-pipeline", "vorla-timers"}) {
    const std::size_t at = text.find(std::string("stopped ") + name);
    ASSERT_NE(at, std::string::npos) << name;
    // Offsets that grow from name to name show that the log lines came in this order.
    EXPECT_GE(at, previous) << name << " stops in its turn";
    previous = at;
  }
}

}  // namespace
}  // namespace vorla
