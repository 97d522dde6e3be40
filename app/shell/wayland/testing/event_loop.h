#pragma once

#include <QCoreApplication>
#include <QThread>
#include <chrono>

namespace vorla::testing {

// One QCoreApplication for a test program, made on first use on the thread that runs the
// tests: socket notifiers, timers and D-Bus replies need its event loop.
inline QCoreApplication& test_core_app() {
  static int argc = 1;
  static char name[] = "vorla-test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

// Runs the event loop until `done()` holds or `limit` has passed; whether it held.
template <typename Done>
bool run_events_until(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  test_core_app();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Runs the event loop for `span`.
inline void run_events_for(std::chrono::milliseconds span) {
  run_events_until([] { return false; }, span);
}

}  // namespace vorla::testing
