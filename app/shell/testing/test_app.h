#pragma once

#include <QApplication>

namespace vorla {

// One QApplication for a test program, on the offscreen platform so that no display is
// needed. Made on first use, on the thread that runs the tests.
inline QApplication& test_app() {
  static int argc = 1;
  static char name[] = "vorla-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace vorla
