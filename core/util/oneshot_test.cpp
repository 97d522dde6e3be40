/*
 * Checks that a oneshot receiver gets the answer, or learns that none will come, whichever end
 * acts first.
 */
#include "core/util/oneshot.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorla {
namespace {

TEST(OneshotTest, ReceiverGetsTheAnswerFromAnotherThread) {
  auto [reply, answer] = make_oneshot<std::string>();
  std::thread worker([reply = std::move(reply)]() mutable { std::move(reply).send("ferdig"); });
  EXPECT_EQ(std::move(answer).recv(), "ferdig");
  worker.join();
}

TEST(OneshotTest, DroppingTheSenderUnansweredWakesTheReceiverEmptyHanded) {
  auto [reply, answer] = make_oneshot<int>();
  // The closure owns the sender, which is destroyed with it when the thread ends.
  std::thread worker([reply = std::move(reply)] { /* gives up without answering */ });
  EXPECT_EQ(std::move(answer).recv(), std::nullopt);
  worker.join();
}

TEST(OneshotTest, AnswerSurvivesTheSenderEndingBeforeTheReceiverWaits) {
  auto [reply, answer] = make_oneshot<int>();
  // send empties the sender, so destroying what is moved out of it next must leave the 7 in place.
  std::move(reply).send(7);
  { auto gone = std::move(reply); }
  EXPECT_EQ(std::move(answer).recv(), 7);
}

}  // namespace
}  // namespace vorla
