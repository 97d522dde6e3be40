/*
 * Runs the overlay against real compositors and judges it by what appears on the screen. The sway
 * tests compare screenshots taken before and after with the painted picture blended over the old
 * screen, and ask sway which window has the focus. The others check that connect() gives null with
 * a reason in the log, and that a lost connection is reported once. Nothing reaches the compositor
 * or comes back unless the test runs the event loop, so expectations about the screen wait inside
 * run_events_until().
 */
#include "app/shell/wayland/layer_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/wayland/overlay_painter.h"
#include "app/shell/wayland/testing/event_loop.h"
#include "app/shell/wayland/testing/screenshots.h"
#include "core/util/testing/log_capture.h"
#include "platform/linux/testing/wayland_session.h"

namespace vorla {
namespace {

using testing::WaylandSession;

// The same size and margin as in the protocol tests; the expected origin below follows from them.
constexpr LayerOverlay::Placement PLACEMENT{.size = OVERLAY_SIZE, .bottom_margin = 72};
// What pixman's blending may round differently from the test's.
constexpr int TOLERANCE = 3;

// Returns null after recording a failure, because a fatal assertion cannot be used in a function
// that returns a value. Callers have to check the result themselves.
std::unique_ptr<WaylandSession> start_sway() {
  testing::test_core_app();  // the overlay's events come through its event loop
  auto session = WaylandSession::start(WaylandSession::Compositor::Sway);
  if (!session) {
    ADD_FAILURE() << session.error().display();
    return nullptr;
  }
  // Moves the session out of the result object, so the caller becomes its only owner and decides
  // when the compositor ends.
  return std::move(*session);
}

// Starts a terminal, which takes the keyboard focus as any window would.
bool start_terminal(WaylandSession& session) {
  if (auto started = session.launch({"foot", "--app-id=vorla-text"}); !started) {
    ADD_FAILURE() << started.error().display();
    return false;
  }
  // A successful launch does not yet mean a window. The focus checks later prove something only if
  // the terminal held the focus before the overlay came.
  return testing::run_events_until(
      [&] { return testing::sway_views(session).focused == "vorla-text"; });
}

// Six different levels give bars of different heights, so a picture that is mirrored or shifted
// would not match.
QImage recording_picture() {
  return paint_overlay(
      {.mode = OverlayMode::Recording, .levels = {0.001, 0.01, 0.1, 0.03, 0.003, 0}}, 1);
}

TEST(LayerOverlay, ShowsAtTheBottomCentreAndLeavesTheFocusWhereItIs) {
  const auto session = start_sway();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(start_terminal(*session));
  // The overlay is translucent, so this background is needed to work out what each blended pixel
  // should be.
  const QImage before = testing::settled_screenshot(*session);
  ASSERT_FALSE(before.isNull());

  const auto overlay = LayerOverlay::connect(PLACEMENT, session->wayland_display().c_str());
  ASSERT_NE(overlay, nullptr);
  const QImage picture = recording_picture();
  overlay->draw(picture);
  // Drawing alone must not put anything on the screen; the picture is kept for show().
  EXPECT_FALSE(overlay->shown());
  overlay->show();
  // No events have run since show(), so shown() reflects the request and not what the compositor
  // has done so far.
  EXPECT_TRUE(overlay->shown());
  const QPoint origin = testing::overlay_origin(OVERLAY_SIZE, 1);
  // Centred across 1280 pixels: (1280 - 260) / 2 = 510. Up from the bottom of 800: 800 - 72 - 60 =
  // 668.
  EXPECT_EQ(origin, QPoint(510, 668));
  QImage screen;
  EXPECT_TRUE(testing::run_events_until([&] {
    // Kept outside the lambda, so the checks below examine the very screenshot that matched.
    screen = testing::screenshot(*session);
    return testing::difference_from_overlay(screen, before, picture, origin) <= TOLERANCE;
  })) << "the overlay is not where the X11 overlay goes, or looks otherwise";
  // The surface is no bigger than the overlay: the rest of the screen stays as it was.
  const QRect band(0, 600, WaylandSession::OUTPUT_WIDTH, 200);
  // QRect's bottom() is the last row inside, here 668 + 60 - 1 = 727, hence the steps by one row
  // or column in the rectangles below.
  const QRect area(origin, OVERLAY_SIZE);
  EXPECT_LE(testing::difference_within(screen, before,
                                       QRect(band.topLeft(), QPoint(band.right(), area.top() - 1))),
            TOLERANCE);
  EXPECT_LE(testing::difference_within(
                screen, before, QRect(QPoint(band.left(), area.bottom() + 1), band.bottomRight())),
            TOLERANCE);
  EXPECT_LE(
      testing::difference_within(
          screen, before, QRect(QPoint(0, area.top()), QPoint(area.left() - 1, area.bottom()))),
      TOLERANCE);

  const testing::SwayViews views = testing::sway_views(*session);
  EXPECT_EQ(views.focused, "vorla-text") << "the overlay took the keyboard focus";
  // The one view is the terminal.
  EXPECT_EQ(views.count, 1) << "the overlay is no window";

  // A new picture replaces the shown one.
  const QImage done = paint_overlay({.mode = OverlayMode::Done}, 1);
  overlay->draw(done);
  EXPECT_TRUE(testing::run_events_until([&] {
    return testing::difference_from_overlay(testing::screenshot(*session), before, done, origin) <=
           TOLERANCE;
  }));

  overlay->hide();
  EXPECT_FALSE(overlay->shown());
  EXPECT_TRUE(testing::run_events_until([&] {
    return testing::difference_within(testing::screenshot(*session), before, area) <= TOLERANCE;
  })) << "the overlay stays after hide()";
  EXPECT_EQ(testing::sway_views(*session).focused, "vorla-text");

  // Shown again, with the last picture.
  overlay->show();
  EXPECT_TRUE(testing::run_events_until([&] {
    return testing::difference_from_overlay(testing::screenshot(*session), before, done, origin) <=
           TOLERANCE;
  }));
  EXPECT_TRUE(overlay->connected());
}

TEST(LayerOverlay, IsNullWhereTheCompositorOffersNoLayerShell) {
  auto weston = WaylandSession::start(WaylandSession::Compositor::Weston);
  ASSERT_TRUE(weston) << weston.error().display();
  // Captured only from here on, so the line counted below comes from connect() and not from
  // starting the session.
  testing::LogCapture log;
  EXPECT_EQ(LayerOverlay::connect(PLACEMENT, (*weston)->wayland_display().c_str()), nullptr);
  // weston took the connection, so the layer shell was what it lacked.
  EXPECT_TRUE(log.contains("offers no layer shell")) << log.text();
  EXPECT_EQ(std::ranges::count(log.text(), '\n'), 1) << log.text();
}

TEST(LayerOverlay, IsNullWithoutACompositor) {
  testing::LogCapture log;
  EXPECT_EQ(LayerOverlay::connect(PLACEMENT, "/nonexistent/wayland-9"), nullptr);
  EXPECT_TRUE(log.contains("no Wayland compositor for the overlay")) << log.text();
}

TEST(LayerOverlay, SaysOnceThatTheConnectionWasLostAndDrawsNoMore) {
  auto session = start_sway();
  ASSERT_NE(session, nullptr);
  const auto overlay = LayerOverlay::connect(PLACEMENT, session->wayland_display().c_str());
  ASSERT_NE(overlay, nullptr);
  overlay->draw(recording_picture());
  overlay->show();
  // Gives the surface time to appear, so that the connection is lost while the overlay is in use.
  testing::run_events_for(std::chrono::milliseconds(200));

  testing::LogCapture log;
  // Ends the session while the overlay still exists; the overlay learns of it through the event
  // loop.
  session.reset();
  EXPECT_TRUE(testing::run_events_until([&] { return !overlay->connected(); }));
  // Each round ends with show(), so shown() being false afterwards means that a request after the
  // loss has no effect. Repeating it would also expose a log line written per call.
  for (int i = 0; i < 3; ++i) {
    overlay->draw(paint_overlay({.mode = OverlayMode::Error}, 1));
    overlay->hide();
    overlay->show();
    testing::run_events_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(overlay->shown());
  EXPECT_TRUE(log.contains("the overlay's Wayland connection")) << log.text();
  EXPECT_EQ(std::ranges::count(log.text(), '\n'), 1) << log.text();
}

}  // namespace
}  // namespace vorla
