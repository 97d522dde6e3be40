/*
 * Runs the overlay in a sway session of its own and compares grim's screenshots with what
 * paint_overlay() gives, blended over the screen as it was before the overlay. The compositor
 * draws in its own time, so the checks take screenshots repeatedly while events run, until one
 * matches or the wait ends. Tests get their session, overlay and background from start() and drive
 * the overlay by its public methods.
 */
#include "app/shell/wayland/wayland_overlay.h"

#include <gtest/gtest.h>

#include "app/shell/wayland/testing/event_loop.h"
#include "app/shell/wayland/testing/screenshots.h"
#include "platform/linux/testing/wayland_session.h"

namespace vorla {
namespace {

using testing::WaylandSession;

// The largest gap allowed in a colour channel, out of 255. The expected blend truncates its
// division, so an exact match with the compositor cannot be asked for.
constexpr int TOLERANCE = 3;

// A sway session with the overlay connected to it, and the screen before the overlay.
struct Fixture {
  // Declared before the overlay, so that it is destroyed after it and the compositor outlives its
  // client.
  std::unique_ptr<WaylandSession> session;
  std::unique_ptr<WaylandOverlay> overlay;
  QImage before;

  // Whether the screen comes to show `picture` as the overlay at `scale`.
  bool shows(const QImage& picture, int scale = 1) const {
    return testing::run_events_until([&] {
      return testing::difference_from_overlay(testing::screenshot(*session), before, picture,
                                              testing::overlay_origin(OVERLAY_SIZE, scale)) <=
             TOLERANCE;
    });
  }
};

// ADD_FAILURE does not end a test, so a failed start returns a fixture whose overlay is null; the
// tests must check that before they use it.
Fixture start(Appearance appearance) {
  testing::test_core_app();
  Fixture fixture;
  auto session = WaylandSession::start(WaylandSession::Compositor::Sway);
  if (!session) {
    ADD_FAILURE() << session.error().display();
    return fixture;
  }
  fixture.session = std::move(*session);
  // Has to come before the overlay connects, since it serves as the bare background of the later
  // comparisons.
  fixture.before = testing::screenshot(*fixture.session);
  auto layer = LayerOverlay::connect(WaylandOverlay::placement(),
                                     fixture.session->wayland_display().c_str());
  if (layer == nullptr) {
    ADD_FAILURE() << "no layer overlay";
    return fixture;
  }
  fixture.overlay = std::make_unique<WaylandOverlay>(std::move(layer), appearance);
  return fixture;
}

TEST(WaylandOverlay, ShowsTheStatusAndLevelsOfItsEvents) {
  const Fixture fixture = start(Appearance::Light);
  ASSERT_NE(fixture.overlay, nullptr);
  WaylandOverlay& overlay = *fixture.overlay;

  overlay.apply_event("status", R"({"kind":"recording"})");
  // The model collects levels before the overlay is shown. There are six places: three new levels
  // fill the right-hand ones and leave 0, 0, 0 on the left.
  for (const char* level : {"0.002", "0.2", "0.01"})
    overlay.apply_event("level", level);
  overlay.show();
  EXPECT_TRUE(fixture.shows(
      paint_overlay({.mode = OverlayMode::Recording, .levels = {0, 0, 0, 0.002, 0.2, 0.01}}, 1)));
  // A new level enters on the right and the oldest leaves on the left: 0, 0, 0, 0.002, 0.2, 0.01
  // becomes 0, 0, 0.002, 0.2, 0.01, 1.
  overlay.apply_event("level", "1");
  EXPECT_TRUE(fixture.shows(
      paint_overlay({.mode = OverlayMode::Recording, .levels = {0, 0, 0.002, 0.2, 0.01, 1}}, 1)));

  overlay.apply_event("status", R"({"kind":"pasting"})");
  EXPECT_TRUE(fixture.shows(
      paint_overlay({.mode = OverlayMode::Done, .appearance = Appearance::Light}, 1)));
  overlay.set_appearance(Appearance::Dark);
  EXPECT_TRUE(
      fixture.shows(paint_overlay({.mode = OverlayMode::Done, .appearance = Appearance::Dark}, 1)));

  overlay.apply_event("status", R"({"kind":"error","message":"no microphone"})");
  EXPECT_TRUE(fixture.shows(paint_overlay({.mode = OverlayMode::Error}, 1)));

  // Idle hides the pill while the surface is still up.
  overlay.apply_event("status", R"({"kind":"idle"})");
  EXPECT_TRUE(fixture.shows(paint_overlay({.mode = OverlayMode::Hidden}, 1)));

  // Events while hidden count when it shows again.
  overlay.hide();
  // Nothing is drawn for this event, but the model takes it, and show() then paints the model as
  // it stands.
  overlay.apply_event("status", R"({"kind":"error","message":"again"})");
  overlay.show();
  EXPECT_TRUE(fixture.shows(paint_overlay({.mode = OverlayMode::Error}, 1)));
}

TEST(WaylandOverlay, TurnsTheSpinnerWhileWorking) {
  const Fixture fixture = start(Appearance::Dark);
  ASSERT_NE(fixture.overlay, nullptr);
  fixture.overlay->apply_event("status", R"({"kind":"transcribing"})");
  fixture.overlay->show();
  // The pill itself, left of the spinner, is there at once.
  const QPoint origin = testing::overlay_origin(OVERLAY_SIZE, 1);
  // A square of 12 pixels around the point (130, 30) of the overlay: 124 + 6 and 24 + 6.
  const QRect spinner(origin + QPoint(124, 24), QSize(12, 12));
  std::vector<QImage> frames;
  // Two screenshots in a row must differ strongly within the square, and the later one must also
  // differ from the bare screen, so a pair that ends with no overlay does not count.
  const bool turned = testing::run_events_until([&] {
    frames.push_back(testing::screenshot(*fixture.session));
    const QImage& last = frames.back();
    return frames.size() >= 2 &&
           testing::difference_within(last, frames[frames.size() - 2], spinner) > 100 &&
           testing::difference_within(last, fixture.before, spinner) > 100;
  });
  EXPECT_TRUE(turned) << "the spinner stands still";
  // Three pixels inside the pill but left of the spinner's square, which begins at 124. The pill
  // covers nine tenths of what lies below: over a red of 100, 28 * 0.9 + 100 * 0.1 gives 35.2.
  const QRgb pill = frames.back().pixel(origin + QPoint(121, 30));
  EXPECT_NEAR(qRed(pill), 0x1c * 0.9 + qRed(fixture.before.pixel(origin + QPoint(121, 30))) * 0.1,
              TOLERANCE);

  // Formatting keeps it turning; a hidden overlay stops drawing.
  fixture.overlay->apply_event("status", R"({"kind":"formatting"})");
  fixture.overlay->hide();
  EXPECT_TRUE(testing::run_events_until([&] {
    return testing::difference_within(testing::screenshot(*fixture.session), fixture.before,
                                      QRect(origin, OVERLAY_SIZE)) <= TOLERANCE;
  }));
}

TEST(WaylandOverlay, DrawsAtTheScaleOfItsOutput) {
  const Fixture fixture = start(Appearance::Dark);
  ASSERT_NE(fixture.overlay, nullptr);
  fixture.overlay->apply_event("status", R"({"kind":"pasting"})");
  fixture.overlay->show();
  EXPECT_TRUE(fixture.shows(paint_overlay({.mode = OverlayMode::Done}, 1), 1));

  // At scale 2 the output keeps its pixels but has half as many points each way, so the first
  // screenshot still fits as background. The 72 points below the pill become 144 pixels.
  ASSERT_TRUE(fixture.session->sway_command("output HEADLESS-1 scale 2"));
  EXPECT_TRUE(fixture.shows(paint_overlay({.mode = OverlayMode::Done}, 2), 2))
      << "not drawn at twice the pixels, or not 72 points above the bottom";
}

}  // namespace
}  // namespace vorla
