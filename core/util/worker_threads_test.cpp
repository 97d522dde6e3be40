#include "core/util/worker_threads.h"

#include <gtest/gtest.h>

#include <string>

#include "core/util/channel.h"
#include "core/util/testing/threads.h"

namespace vorla {
namespace {

// Work that says it has begun, then runs until `release` gives it leave or closes.
auto held_work(Sender<std::string> log, std::string name, Receiver<bool> release) {
  return [log, name, release = std::move(release)]() mutable {
    log.send(name + " began");
    release.recv();
    log.send(name + " ended");
  };
}

TEST(WorkerThreadsTest, RunsPiecesOfWorkSideBySideOnNamedThreads) {
  WorkerThreads workers("vorla-workers");
  auto [log_sender, log] = make_channel<std::string>();
  auto [release_first, first_release] = make_channel<bool>();
  auto [release_second, second_release] = make_channel<bool>();
  ASSERT_TRUE(workers.start(held_work(log_sender, "first", std::move(first_release))));
  EXPECT_EQ(log.recv(), "first began");
  // The second begins while the first still runs.
  ASSERT_TRUE(workers.start(held_work(log_sender, "second", std::move(second_release))));
  EXPECT_EQ(log.recv(), "second began");
  EXPECT_TRUE(testing::thread_named("vorla-workers"));

  release_second.send(true);
  EXPECT_EQ(log.recv(), "second ended");
  release_first.send(true);
  EXPECT_EQ(log.recv(), "first ended");
}

TEST(WorkerThreadsTest, FinishedWorkDoesNotKeepItsThread) {
  WorkerThreads workers("vorla-workers");
  auto [log_sender, log] = make_channel<std::string>();
  for (int piece = 0; piece < 50; ++piece) {
    ASSERT_TRUE(workers.start([log_sender] { log_sender.send("done"); }));
    ASSERT_EQ(log.recv(), "done");
  }
  // A thread still on its way out when the next piece starts is joined at a later start, so
  // a few may be held; never one for each piece.
  EXPECT_LT(workers.threads(), 10u);
}

TEST(WorkerThreadsTest, StopAsksTheWorkToEndJoinsItAndRefusesMore) {
  auto workers = std::make_unique<WorkerThreads>("vorla-stopped");
  auto [log_sender, log] = make_channel<std::string>();
  const std::stop_token stop = workers->stop_token();
  ASSERT_TRUE(workers->start([log_sender, stop] {
    log_sender.send("began");
    while (!stop.stop_requested())
      std::this_thread::yield();
    log_sender.send("saw the stop");
  }));
  EXPECT_EQ(log.recv(), "began");

  workers->stop();
  EXPECT_EQ(log.try_recv(), "saw the stop") << "stop returned only after the work ended";
  EXPECT_FALSE(testing::thread_named("vorla-stopped"));
  auto refused = workers->start([log_sender] { log_sender.send("ran after the stop"); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "vorla-stopped is stopping; the work is dropped");
  workers.reset();  // stopping again: nothing left to do
  EXPECT_EQ(log.try_recv(), std::nullopt);
}

}  // namespace
}  // namespace vorla
