/*
 * Checks that served commands are answered in order and away from the caller, and that the thread
 * ends with its owner. Replies come in on that other thread, so the tests wait for them before
 * they look at anything.
 */
#include "app/commands/command_thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/util/testing/threads.h"

namespace vorla {
namespace {

TEST(CommandThreadTest, AnswersInOrderOffTheCallersThread) {
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<std::string> replies;
  std::vector<std::thread::id> threads;

  auto served = serve_commands_on_thread(
      [&](std::string_view name, std::string_view args, CommandReply reply) {
        {
          // Let go before the reply, whose callback locks the same mutex on this same thread and
          // would otherwise hang.
          std::lock_guard lock(mutex);
          threads.push_back(std::this_thread::get_id());
        }
        reply(std::string(name) + std::string(args));
      });
  ASSERT_TRUE(served);
  for (int i = 0; i < 50; ++i) {
    served->handler("call", std::to_string(i), [&](Result<std::string> reply) {
      std::lock_guard lock(mutex);
      replies.push_back(reply.value_or("failed"));
      answered.notify_all();
    });
  }
  // Held to the end of the test, so the vectors are read under the lock. The condition is tested
  // before the first wait too, so replies already in are not missed.
  std::unique_lock lock(mutex);
  ASSERT_TRUE(
      answered.wait_for(lock, std::chrono::seconds(10), [&] { return replies.size() == 50; }));
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(replies[i], "call" + std::to_string(i));
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  EXPECT_EQ(threads.front(), threads.back());
}

TEST(CommandThreadTest, EndsWhenItsOwnerGoesThoughHandlersRemain) {
  auto served = serve_commands_on_thread(
      [](std::string_view, std::string_view, CommandReply reply) { reply(std::string("done")); });
  ASSERT_TRUE(served);
  // The copy keeps a sender of the queue alive, so the thread has to end because it is stopped and
  // not because the channel has closed.
  const CommandHandler kept = served->handler;
  std::promise<Result<std::string>> answer;
  kept("first", "{}", [&](Result<std::string> reply) { answer.set_value(std::move(reply)); });
  ASSERT_EQ(answer.get_future().get(), "done");
  ASSERT_TRUE(testing::thread_named("vorla-commands"));
  served->thread.reset();
  EXPECT_FALSE(testing::thread_named("vorla-commands"));
}

}  // namespace
}  // namespace vorla
