/*
 * Checks the order of delivery and the ways a wait can end: a value, the last sender going, a stop
 * request or a time-out. Several tests move an end of the channel into a short-lived variable to
 * drop it at a chosen point. This matters because a plain `recv` returns empty only when no sender
 * is left.
 */
#include "core/util/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorla {
namespace {

TEST(ChannelTest, DeliversInOrderThenReportsClosedWhenEverySenderIsGone) {
  auto [sender, receiver] = make_channel<int>();
  {
    // The copy raises the count of senders to two and lowers it to one when the block ends, so the
    // channel is still open for the 3.
    Sender<int> second = sender;
    ASSERT_TRUE(sender.send(1));
    ASSERT_TRUE(second.send(2));
  }
  ASSERT_TRUE(sender.send(3));
  { auto gone = std::move(sender); }

  EXPECT_EQ(receiver.recv(), 1);
  EXPECT_EQ(receiver.recv(), 2);
  EXPECT_EQ(receiver.recv(), 3);
  EXPECT_EQ(receiver.recv(), std::nullopt);
  EXPECT_EQ(receiver.try_recv(), std::nullopt);
}

TEST(ChannelTest, SendFailsOnceTheReceiverIsDropped) {
  auto [sender, receiver] = make_channel<std::string>();
  { auto gone = std::move(receiver); }
  EXPECT_FALSE(sender.send("lost"));
}

TEST(ChannelTest, ManyProducersAllArriveAndRecvBlocksUntilTheyFinish) {
  auto [sender, receiver] = make_channel<int>();
  constexpr int kProducers = 4;
  constexpr int kEach = 1000;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    // Each thread owns a sender that goes when the thread ends. The test's own must go too, or the
    // last `recv` below would wait for ever.
    producers.emplace_back([copy = sender, p] {
      for (int i = 0; i < kEach; ++i)
        copy.send(p * kEach + i);
    });
  }
  { auto gone = std::move(sender); }

  std::vector<int> last_seen(kProducers, -1);
  int received = 0;
  while (auto value = receiver.recv()) {
    // Undoes p * kEach + i: 2345 is from producer 2. Starting from -1 lets a producer's first
    // value, even 0, count as greater.
    const int producer = *value / kEach;
    EXPECT_GT(*value, last_seen[producer]) << "values of one producer arrive in order";
    last_seen[producer] = *value;
    ++received;
  }
  EXPECT_EQ(received, kProducers * kEach);
  for (auto& producer : producers)
    producer.join();
}

TEST(ChannelTest, AStopRequestEndsAWaitingRecvOnceTheQueueIsDrained) {
  auto [sender, receiver] = make_channel<int>();
  std::stop_source stop;
  // The request may come before or during the wait; both end it.
  std::thread stopper([&] { stop.request_stop(); });
  // The sender lives on, so only the stop can end this wait.
  EXPECT_EQ(receiver.recv(stop.get_token()), std::nullopt);
  stopper.join();

  // The queue is looked at before the stop, so the 7 is delivered and only the next call comes
  // back empty.
  ASSERT_TRUE(sender.send(7));
  EXPECT_EQ(receiver.recv(stop.get_token()), 7) << "a queued value still comes after a stop";
  EXPECT_EQ(receiver.recv(stop.get_token()), std::nullopt);
}

TEST(ChannelTest, ATimedRecvGivesUpWithTheChannelOpenOrEndsWhenItCloses) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_EQ(receiver.recv_for(std::chrono::milliseconds(1)), std::nullopt);
  EXPECT_FALSE(receiver.closed()) << "a time-out is no close";

  // Long time-outs: a value that comes, and then the close, end the waits at once.
  std::thread sending([sender = std::move(sender)] { sender.send(5); });
  EXPECT_EQ(receiver.recv_for(std::chrono::hours(1)), 5);
  // The thread's sender goes when the thread finishes, which wakes this wait long before the hour
  // is over.
  EXPECT_EQ(receiver.recv_for(std::chrono::hours(1)), std::nullopt);
  EXPECT_TRUE(receiver.closed());
  sending.join();
}

}  // namespace
}  // namespace vorla
