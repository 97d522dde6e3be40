/*
 * Drives a TaskRunner through its public calls and has the tasks report over channels, so that a
 * test waits for a task by receiving what it sent. Most timing runs on a ManualClock, which the
 * test moves by hand after checking that the runner sleeps on it. The last test uses the real
 * clock, to show that stop() cuts a real wait short.
 */
#include "core/util/task_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/util/channel.h"
#include "core/util/testing/threads.h"

namespace vorla {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

std::unique_ptr<TaskRunner> start_runner(const std::string& name, Clock& clock) {
  auto runner = TaskRunner::start(name, clock);
  EXPECT_TRUE(runner.has_value());
  return runner ? std::move(*runner) : nullptr;
}

// The names used in these tests have at most 15 bytes, so Linux reports them whole.
std::string this_thread_name() {
  char buffer[64] = {};
  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
  return buffer;
}

TEST(TaskRunnerTest, RunsPostedTasksOneAtATimeInOrderOnItsNamedThread) {
  ManualClock clock;
  auto runner = start_runner("vorla-in-order", clock);
  auto [sender, ran] = make_channel<std::string>();
  for (const char* task : {"first", "second", "third"}) {
    ASSERT_TRUE(
        runner->post([sender, task] { sender.send(task + (" on " + this_thread_name())); }));
  }
  EXPECT_EQ(ran.recv(), "first on vorla-in-order");
  EXPECT_EQ(ran.recv(), "second on vorla-in-order");
  EXPECT_EQ(ran.recv(), "third on vorla-in-order");
}

TEST(TaskRunnerTest, RunsADelayedTaskOnlyOnceItsDelayHasPassedOnTheClock) {
  ManualClock clock;
  auto runner = start_runner("vorla-delays", clock);
  auto [sender, ran] = make_channel<std::string>();
  auto record = [sender](std::string name) { return [sender, name] { sender.send(name); }; };
  ASSERT_TRUE(runner->post_after(420ms, record("420 ms")));
  // Without this wait the next post could arrive before the runner sleeps, and waking it early
  // would go untested.
  ASSERT_TRUE(clock.wait_for_sleepers(1));

  // Posted while the runner sleeps for a later task: each is woken for in time.
  ASSERT_TRUE(runner->post(record("now")));
  EXPECT_EQ(ran.recv(), "now");
  ASSERT_TRUE(runner->post_after(100ms, record("100 ms, first")));
  // This task has the same due time as the one before it, as the clock stands still, so only the
  // order of posting can separate them.
  ASSERT_TRUE(runner->post_after(100ms, record("100 ms, second")));
  clock.advance(100ms);
  EXPECT_EQ(ran.recv(), "100 ms, first");
  EXPECT_EQ(ran.recv(), "100 ms, second");

  // The runner must be asleep for the last task before the clock moves. That task is due at 420
  // ms: 100 + 319 = 419 leaves it waiting, and 1 more makes it due.
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  clock.advance(319ms);
  EXPECT_TRUE(clock.wait_for_sleepers(1, 0ms)) << "one millisecond short: still waiting";
  EXPECT_EQ(ran.try_recv(), std::nullopt);
  clock.advance(1ms);
  EXPECT_EQ(ran.recv(), "420 ms");
  EXPECT_TRUE(clock.wait_until_no_sleepers()) << "nothing left to wait for";
}

TEST(TaskRunnerTest, StopWaitsForTheRunningTaskDropsTheRestAndJoins) {
  ManualClock clock;
  auto runner = start_runner("vorla-stopping", clock);
  auto [log_sender, log] = make_channel<std::string>();
  auto [started_sender, started] = make_channel<bool>();
  auto [release_sender, release] = make_channel<bool>();
  // This task blocks until released and so keeps the runner's only thread busy while the others
  // queue up behind it.
  ASSERT_TRUE(runner->post([log_sender, started_sender, release = std::move(release)]() mutable {
    started_sender.send(true);
    release.recv();
    log_sender.send("the running task ends");
  }));
  // Each of the two queued tasks copies this pointer, so the count is 3 until they are destroyed
  // and 1 afterwards.
  auto held = std::make_shared<int>(0);
  ASSERT_TRUE(runner->post([held, log_sender] { log_sender.send("a queued task runs"); }));
  ASSERT_TRUE(
      runner->post_after(1h, [held, log_sender] { log_sender.send("a delayed task runs"); }));
  // The first task must have begun, or stop() would drop it with the others.
  ASSERT_TRUE(started.recv());

  // stop() joins the runner's thread, which waits for the release, so calling it on this thread
  // would block the test for good.
  std::thread stopper([&, log_sender] {
    runner->stop();
    log_sender.send("stop returned");
  });
  // Once posts are refused the stop is under way; only then may the running task end.
  while (runner->post([] {}))
    std::this_thread::yield();
  release_sender.send(true);
  stopper.join();

  EXPECT_FALSE(runner->post([log_sender] { log_sender.send("posted after the stop"); }));
  EXPECT_FALSE(runner->post_after(1ms, [log_sender] { log_sender.send("posted after the stop"); }));
  // Two hours go past the delayed task's one hour, so it would be due if it were still queued.
  clock.advance(2h);
  // The order is fixed: the task sends its line before its thread ends, and stop() returns only
  // after joining that thread.
  std::vector<std::string> lines{*log.recv(), *log.recv()};
  EXPECT_THAT(lines, ElementsAre("the running task ends", "stop returned"));
  EXPECT_EQ(log.try_recv(), std::nullopt) << "no task ran after the stop";
  EXPECT_EQ(held.use_count(), 1) << "the dropped tasks are gone, with what they held";
  EXPECT_FALSE(testing::thread_named("vorla-stopping")) << "the thread is joined";
  runner->stop();  // again: nothing to do
}

TEST(TaskRunnerTest, StopOnTheRealClockEndsTheWaitForADelayedTask) {
  auto runner = start_runner("vorla-real-wait", real_clock());
  auto [sender, ran] = make_channel<int>();
  ASSERT_TRUE(runner->post_after(1h, [sender] { sender.send(1); }));
  // If the runner already sleeps for the hour, this earlier task has to wake it.
  ASSERT_TRUE(runner->post_after(1ms, [sender] { sender.send(2); }));
  EXPECT_EQ(ran.recv(), 2);
  runner->stop();  // returns at once, not in an hour
  EXPECT_FALSE(testing::thread_named("vorla-real-wait"));
  EXPECT_EQ(ran.try_recv(), std::nullopt);
}

}  // namespace
}  // namespace vorla
