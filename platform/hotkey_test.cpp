/*
 * Tests start_listener with small lambdas as back ends, so no real keyboard is needed. Each lambda
 * runs on the listener's thread and plays one course: it reports ready, reports an error, returns
 * silently or waits to be stopped. Channels between the test and the lambda fix the order of
 * steps, so nothing depends on sleeping.
 */
#include "platform/hotkey.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "core/util/log.h"
#include "core/util/testing/threads.h"
#include "platform/key_tap.h"

namespace vorla {
namespace {

TEST(StartListenerTest, BlocksUntilTheTapIsInPlaceAndThenDeliversItsEvents) {
  auto listener =
      start_listener(Hotkey::RightOption, [](KeyTap& tap, TapReadiness report, std::stop_token) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        // Returning without a report makes start_listener fail, so a wrong thread name shows up at
        // the ASSERT_TRUE below.
        if (std::string_view(name) != "vorla-hotkey")
          return;
        report({});
        tap.on_event({KeyEventKind::FlagsChanged, key_code::kRightOption, event_flag::kAlternate});
      });
  ASSERT_TRUE(listener);
  EXPECT_EQ(listener->events().recv(), HotkeyEvent::Pressed);
  // The event sender goes with the tap when the thread ends, and the closed channel then gives an
  // empty result once the sent event has been read.
  EXPECT_EQ(listener->events().recv(), std::nullopt) << "the tap has ended";
}

TEST(StartListenerTest, CarriesTheTapsErrorOrSaysThatItDied) {
  auto unavailable = start_listener(Hotkey::Fn, [](KeyTap&, TapReadiness report, std::stop_token) {
    report(std::unexpected(HotkeyError::tap_unavailable()));
  });
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(unavailable.error(), HotkeyError::tap_unavailable());

  // This back end drops its callback unused, which closes the readiness channel and leaves
  // start_listener with nothing to read.
  auto died = start_listener(Hotkey::Fn, [](KeyTap&, TapReadiness, std::stop_token) {});
  ASSERT_FALSE(died);
  EXPECT_EQ(died.error(), HotkeyError::install(Error("tap thread died")));
}

TEST(StartListenerTest, EventsForAGoneConsumerAreDroppedWithAWarning) {
  auto log_lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  configure_logging(*parse_log_filter("info"), log_lines);
  auto [go_sender, go] = make_channel<bool>();
  auto [done_sender, done] = make_channel<bool>();
  auto listener =
      start_listener(Hotkey::Fn, [go = std::move(go), done_sender](KeyTap& tap, TapReadiness report,
                                                                   std::stop_token stop) mutable {
        report({});
        // Holds the event back until the test has destroyed the receiver; sent earlier, it would
        // simply be queued.
        go.recv();
        tap.on_event({KeyEventKind::FlagsChanged, key_code::kFunction, event_flag::kSecondaryFn});
        // Sent after on_event has returned, so the warning is in the log by the time the test
        // reads it.
        done_sender.send(true);
        // Keeps the tap alive until the listener is destroyed at the end of the test and asks it
        // to stop.
        go.recv(stop);
      });
  ASSERT_TRUE(listener);
  { auto gone = std::move(listener->events()); }
  go_sender.send(true);

  EXPECT_EQ(done.recv(), true) << "the tap carries on";
  const auto lines = log_lines->last_formatted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(
      lines[0].find("warning vorla_platform::hotkey: hotkey receiver is gone; events are dropped"),
      std::string::npos)
      << lines[0];
}

TEST(StartListenerTest, DroppingTheListenerStopsTheTapAndJoinsItsThread) {
  auto [stopped_sender, stopped] = make_channel<bool>();
  auto listener = start_listener(
      Hotkey::Fn, [stopped_sender](KeyTap&, TapReadiness report, std::stop_token stop) {
        report({});
        // The sender is kept in scope so that the channel stays open and only the stop request can
        // end the wait.
        auto [never_sender, never] = make_channel<bool>();
        never.recv(stop);  // as a tap serves events until asked to stop
        stopped_sender.send(stop.stop_requested());
      });
  ASSERT_TRUE(listener);
  EXPECT_TRUE(testing::thread_named("vorla-hotkey"));
  { HotkeyListener gone = std::move(*listener); }
  // try_recv does not wait: the value is there only if the thread was joined before the destructor
  // returned.
  EXPECT_EQ(stopped.try_recv(), true) << "the tap had ended when the listener was gone";
  EXPECT_FALSE(testing::thread_named("vorla-hotkey"));
}

}  // namespace
}  // namespace vorla
