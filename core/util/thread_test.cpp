/*
 * Checks that threads carry their names at the system level and that destroying a JoiningThread
 * stops and joins it. Oneshot channels carry answers out of the threads, so the checks do not
 * depend on timing.
 */
#include "core/util/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>

#include "core/util/oneshot.h"
#include "core/util/testing/threads.h"

namespace vorla {
namespace {

std::string os_name_of_thread_running(const std::string& name) {
  auto [reply, answer] = make_oneshot<std::string>();
  auto thread = JoiningThread::start(name, [reply = std::move(reply)](std::stop_token) mutable {
    char buffer[64] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    std::move(reply).send(buffer);
  });
  EXPECT_TRUE(thread.has_value());
  return std::move(answer).recv().value_or("<no answer>");
}

TEST(ThreadTest, NamesTheThreadAndCutsNamesTheSystemCannotHold) {
  EXPECT_EQ(os_name_of_thread_running("vorla-audio"), "vorla-audio");
  // The name has 19 bytes; the first 15 end after "ev".
  EXPECT_EQ(os_name_of_thread_running("vorla-hotkey-events"), "vorla-hotkey-ev");
}

TEST(ThreadTest, AJoiningThreadAsksItsBodyToStopAndWaitsForIt) {
  // Declared outside the inner block, so that it outlives the thread, which is joined where that
  // block ends.
  std::atomic<bool> body_ended = false;
  auto [started_reply, started] = make_oneshot<bool>();
  {
    auto thread = JoiningThread::start(
        "vorla-joined",
        [&, started_reply = std::move(started_reply)](std::stop_token stop) mutable {
          std::move(started_reply).send(true);
          while (!stop.stop_requested())
            std::this_thread::yield();
          body_ended = true;
        });
    ASSERT_TRUE(thread.has_value());
    // The thread takes its name before it runs the body, so after this answer the name is sure to
    // be visible.
    ASSERT_TRUE(std::move(started).recv());
    EXPECT_TRUE(testing::thread_named("vorla-joined"));
  }
  EXPECT_TRUE(body_ended) << "destroying the owner waited for the body to end";
  EXPECT_FALSE(testing::thread_named("vorla-joined"));
}

}  // namespace
}  // namespace vorla
