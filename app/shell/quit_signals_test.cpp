/*
 * Raises real signals in the test process and checks that each one arrives through the event loop
 * with its own number. A second test checks that only one catcher can exist and that the default
 * action returns after it.
 */
#include "app/shell/quit_signals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

#include "app/shell/testing/test_app.h"

namespace vorla {
namespace {

using ::testing::ElementsAre;

// Runs the UI thread's events until `done` holds or five seconds have passed.
template <typename Done>
bool process_events_until(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more, so that a condition met in the last round counts even if the time is up.
  return done();
}

TEST(QuitSignalsTest, TermIntAndHupEachAskTheUiThreadToQuit) {
  test_app();
  std::vector<int> received;
  auto catcher = QuitSignals::install([&](int signal) { received.push_back(signal); });
  ASSERT_TRUE(catcher.has_value()) << catcher.error().display();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    ASSERT_EQ(raise(signal), 0);
    EXPECT_TRUE(process_events_until([&] { return !received.empty(); })) << signal;
    EXPECT_THAT(received, ElementsAre(signal));
    // Emptied so that the next round waits for its own signal and not for this one.
    received.clear();
  }
}

TEST(QuitSignalsTest, OnlyOneCatcherAtATimeAndDefaultsComeBackAfterIt) {
  test_app();
  {
    auto first = QuitSignals::install([](int) {});
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(QuitSignals::install([](int) {}).has_value());
  }
  struct sigaction action {};
  // With a null new action, sigaction only reports the current one.
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
  EXPECT_TRUE(QuitSignals::install([](int) {}).has_value()) << "free again";
}

}  // namespace
}  // namespace vorla
