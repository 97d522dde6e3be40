/*
 * Tests a Bridge from both ends: a call goes in through call(), a recording command handler
 * answers it, and a QSignalSpy catches the reply or event signal that comes out. The fixture holds
 * the page address, the canned answer and the list of received calls. A test sets the first two
 * before it makes its bridge, then checks the recorded calls and the signal's arguments: id,
 * success flag and JSON text.
 */
#include "app/shell/bridge.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <thread>

#include "app/shell/testing/test_app.h"

namespace vorla {
namespace {

struct Call {
  std::string name;
  std::string args;
};

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() { test_app(); }

  // A bridge whose page shows `url_` and whose commands answer with `answer_`.
  std::unique_ptr<Bridge> make_bridge() {
    // Both lambdas reach into the fixture, so a bridge must go before the fixture does; the tests
    // keep theirs in locals. Name and arguments are copied because the views need not outlive the
    // handler call.
    return std::make_unique<Bridge>(
        "main",
        [this](std::string_view name, std::string_view args, CommandReply reply) {
          calls_.push_back({std::string(name), std::string(args)});
          reply(answer_);
        },
        [this] { return url_; });
  }

  QUrl url_{"vorla://app/index.html"};
  Result<std::string> answer_ = std::string(R"({"b":1,"a":2})");
  std::vector<Call> calls_;
};

TEST_F(BridgeTest, HandsTheCallToTheCommandsAndRepliesWithTheirJson) {
  auto bridge = make_bridge();
  QSignalSpy replies(bridge.get(), &Bridge::reply);
  bridge->call("7", "get_status", "{}");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].name, "get_status");
  EXPECT_EQ(calls_[0].args, "{}");
  // A reply may have arrived before call() returns, and wait() reports just signals that come
  // after it starts, so the count is checked first.
  ASSERT_TRUE(replies.size() == 1 || replies.wait(10000));
  ASSERT_EQ(replies.size(), 1);
  EXPECT_EQ(replies[0][0].toString(), "7");
  EXPECT_TRUE(replies[0][1].toBool());
  // "b" stands before "a" in the answer on purpose: passing it through a JSON object that sorts
  // its keys would swap them.
  EXPECT_EQ(replies[0][2].toString(), R"({"b":1,"a":2})") << "key order kept";
}

TEST_F(BridgeTest, SendsAFailureWithItsKindAndText) {
  answer_ = std::unexpected(Error("Vorla er \"ikke\" klar.", Error("årsak")));
  auto bridge = make_bridge();
  QSignalSpy replies(bridge.get(), &Bridge::reply);
  bridge->call("x", "install_update", "{}");
  ASSERT_TRUE(replies.size() == 1 || replies.wait(10000));
  EXPECT_FALSE(replies[0][1].toBool());
  // The cause is joined to the text after a colon, the inner quotes are escaped, and "å" stays
  // plain UTF-8 instead of becoming an escape.
  EXPECT_EQ(replies[0][2].toString(),
            QString::fromUtf8(R"({"kind":"failed","message":"Vorla er \"ikke\" klar.: årsak"})"));
}

TEST_F(BridgeTest, RefusesCallsFromAnyOtherOrigin) {
  // The second address has the app's scheme with another host, so a check of the scheme alone
  // would let it through.
  for (const char* url : {"https://example.com/", "vorla://evil/index.html", "about:blank",
                          "file:///tmp/index.html"}) {
    url_ = QUrl(url);
    auto bridge = make_bridge();
    QSignalSpy replies(bridge.get(), &Bridge::reply);
    bridge->call("1", "get_settings", "{}");
    EXPECT_TRUE(calls_.empty()) << url;
    // There is no wait here: a refusal has to be emitted before call() returns.
    ASSERT_EQ(replies.size(), 1) << url;
    EXPECT_FALSE(replies[0][1].toBool());
  }
}

TEST_F(BridgeTest, DeliversRepliesFromAnotherThreadOnTheUiThread) {
  auto bridge = std::make_unique<Bridge>(
      "overlay",
      [](std::string_view, std::string_view, CommandReply reply) {
        std::thread([reply = std::move(reply)]() mutable { reply(std::string("null")); }).detach();
      },
      [] { return QUrl("vorla://app/index.html"); });
  QThread* reply_thread = nullptr;
  // A direct connection runs the lambda on the thread that emits the signal. A queued one would
  // run it on the bridge's own thread whichever thread emitted, and the check below would prove
  // nothing.
  QObject::connect(
      bridge.get(), &Bridge::reply, bridge.get(), [&] { reply_thread = QThread::currentThread(); },
      Qt::DirectConnection);
  QSignalSpy replies(bridge.get(), &Bridge::reply);
  bridge->call("1", "check_update", "{}");
  ASSERT_TRUE(replies.wait(5000));
  EXPECT_EQ(replies[0][2].toString(), "null");
  EXPECT_EQ(reply_thread, bridge->thread());
  EXPECT_EQ(bridge->label(), "overlay");
}

TEST_F(BridgeTest, SendsEventsAsNameAndJsonText) {
  auto bridge = make_bridge();
  QSignalSpy events(bridge.get(), &Bridge::event);
  bridge->send_event("status", R"({"kind":"idle"})");
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0][0].toString(), "status");
  EXPECT_EQ(events[0][1].toString(), R"({"kind":"idle"})");
}

}  // namespace
}  // namespace vorla
