#include "core/util/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include "core/util/oneshot.h"

namespace vorla {
namespace {

std::string os_name_of_thread_running(const std::string& name) {
  auto [reply, answer] = make_oneshot<std::string>();
  auto started = spawn_named_thread(name, [reply = std::move(reply)]() mutable {
    char buffer[64] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    std::move(reply).send(buffer);
  });
  EXPECT_TRUE(started.has_value());
  return std::move(answer).recv().value_or("<no answer>");
}

TEST(ThreadTest, NamesTheThreadAndCutsNamesTheSystemCannotHold) {
  EXPECT_EQ(os_name_of_thread_running("vorla-audio"), "vorla-audio");
  EXPECT_EQ(os_name_of_thread_running("vorla-hotkey-events"), "vorla-hotkey-ev");
}

}  // namespace
}  // namespace vorla
