/*
 * Runs QtShell against real headless compositors and judges the result by screenshots. One sway
 * session and one QApplication serve the whole program, set up by a global test environment. The
 * tests send events and show or hide requests through the shell, run the Qt event loop so that the
 * posted work happens, and compare the screen with a picture taken beforehand and with the overlay
 * as paint_overlay draws it. The first test has a layer shell to use, the second does not.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/shell/main_window.h"
#include "app/shell/overlay_window.h"
#include "app/shell/qt_shell.h"
#include "app/shell/wayland/overlay_painter.h"
#include "app/shell/wayland/testing/screenshots.h"
#include "core/util/testing/log_capture.h"
#include "platform/linux/testing/wayland_session.h"

namespace vorla {
namespace {

using testing::WaylandSession;

// The largest difference at which two pictures still count as the same.
constexpr int TOLERANCE = 3;

// A headless sway and the program's QApplication on it, natively on Wayland, for the whole
// test program: Qt connects once. The application goes before the compositor.
class WaylandApp final : public ::testing::Environment {
 public:
  void SetUp() override {
    auto started = WaylandSession::start(WaylandSession::Compositor::Sway);
    ASSERT_TRUE(started) << started.error().display();
    session = std::move(*started);
    ::setenv("WAYLAND_DISPLAY", session->wayland_display().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", session->runtime_dir().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    // No desktop portal answers: the overlay keeps its dark appearance.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    // A window shown by mistake fails a test rather than ending the program, as root too.
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    // The environment variables above must be set first, because Qt picks its platform and
    // connects to the display while the application is constructed.
    app = new QApplication(argc, argv);
  }

  void TearDown() override {
    delete app;
    session.reset();
  }

  static inline std::unique_ptr<WaylandSession> session;
  static inline QApplication* app = nullptr;

 private:
  // QApplication keeps a reference to argc and uses argv for its whole life, so these are members
  // and not locals of SetUp(). The name takes 10 characters and a terminating zero, hence 11.
  int argc = 1;
  char name[11] = "vorla-test";
  char* argv[2] = {name, nullptr};
};

// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// and deletes it.
const auto* const wayland_app = ::testing::AddGlobalTestEnvironment(new WaylandApp);

// Checks the condition before running events, so one that already holds succeeds at once. After
// the limit it gives up and returns false.
template <typename Done>
bool run_events_until(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The condition is never met, so events run for the full span; the false result is expected and
// dropped.
void run_events_for(std::chrono::milliseconds span) {
  run_events_until([] { return false; }, span);
}

TEST(QtShellOnWayland, ShowsTheLayerOverlayAndNeverTheWindow) {
  ASSERT_NE(WaylandApp::app, nullptr);
  ASSERT_EQ(QGuiApplication::platformName(), "wayland");
  const WaylandSession& session = *WaylandApp::session;
  MainWindow main;
  OverlayWindow overlay;
  // No bridges are passed, so events can reach just the layer overlay here.
  QtShell shell(main, overlay, {});
  const QImage before = testing::screenshot(session);

  shell.emit_event("status", R"({"kind":"pasting"})");
  // The position near the top left must have no effect: the overlay is looked for at the bottom
  // centre.
  shell.show_overlay(PhysicalPosition{.x = 10, .y = 10});
  // The "pasting" status is expected to look like the Done mode, drawn at scale 1.
  const QImage done = paint_overlay({.mode = OverlayMode::Done}, 1);
  const QPoint origin = testing::overlay_origin(OVERLAY_SIZE, 1);
  EXPECT_TRUE(run_events_until([&] {
    return testing::difference_from_overlay(testing::screenshot(session), before, done, origin) <=
           TOLERANCE;
  })) << "no layer overlay at the bottom centre";
  EXPECT_FALSE(overlay.isVisible()) << "the window would take the focus";
  EXPECT_EQ(testing::sway_views(session).count, 0);

  // Status and level events reach it as they reach the web pages.
  shell.emit_event("status", R"({"kind":"recording"})");
  shell.emit_event("level", "0.05");
  // One level event fills the last of the six levels, and the five before it are still zero.
  const QImage recording =
      paint_overlay({.mode = OverlayMode::Recording, .levels = {0, 0, 0, 0, 0, 0.05}}, 1);
  EXPECT_TRUE(run_events_until([&] {
    return testing::difference_from_overlay(testing::screenshot(session), before, recording,
                                            origin) <= TOLERANCE;
  }));

  shell.hide_overlay();
  EXPECT_TRUE(run_events_until([&] {
    // Within the overlay's rectangle the screen must look as it did before the overlay was shown.
    return testing::difference_within(testing::screenshot(session), before,
                                      QRect(origin, OVERLAY_SIZE)) <= TOLERANCE;
  })) << "the overlay stays after hide_overlay()";
  EXPECT_FALSE(overlay.isVisible());
}

TEST(QtShellOnWayland, ShowsNoOverlayWhereTheCompositorOffersNoLayerShell) {
  ASSERT_NE(WaylandApp::app, nullptr);
  const WaylandSession& session = *WaylandApp::session;
  auto weston = WaylandSession::start(WaylandSession::Compositor::Weston);
  ASSERT_TRUE(weston) << weston.error().display();
  MainWindow main;
  OverlayWindow overlay;
  // Made before the shell, because the message looked for at the end is logged in the shell's
  // constructor.
  testing::LogCapture log;
  // Qt stays on sway; the overlay's own connection goes to weston, which lacks the layer
  // shell.
  ::setenv("WAYLAND_DISPLAY", (*weston)->wayland_display().c_str(), 1);
  // The shell opens the overlay's connection while it is constructed, so the display variable has
  // to point at weston just for this line and is put back right after.
  QtShell shell(main, overlay, {});
  ::setenv("WAYLAND_DISPLAY", session.wayland_display().c_str(), 1);
  const QImage before = testing::screenshot(session);

  // Two rounds, so that a message logged on each show would turn up more than once.
  for (int i = 0; i < 2; ++i) {
    shell.emit_event("status", R"({"kind":"recording"})");
    shell.show_overlay(PhysicalPosition{.x = 10, .y = 10});
    // That nothing appears cannot be waited for, so events run for a fixed time before the checks.
    run_events_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(overlay.isVisible()) << "the window would take the focus";
    EXPECT_EQ(testing::sway_views(session).count, 0);
    shell.hide_overlay();
  }
  EXPECT_LE(testing::difference_within(
                testing::screenshot(session), before,
                QRect(0, 0, WaylandSession::OUTPUT_WIDTH, WaylandSession::OUTPUT_HEIGHT)),
            TOLERANCE);
  const std::string text = log.text();
  const std::string said =
      "the overlay is not shown: this compositor offers no layer shell, and a window would "
      "take the keyboard focus";
  EXPECT_NE(text.find(said), std::string::npos) << text;
  // The first and the last match are at the same place just when the text occurs once.
  EXPECT_EQ(text.find(said), text.rfind(said)) << "said more than once: " << text;
}

}  // namespace
}  // namespace vorla
