/*
 * Paints overlay pictures with paint_overlay and checks single pixels against colours worked out
 * by hand, so no reference image is needed. The tests share stored(), which turns a logical point
 * into a pixel, and near(), which allows for rounding and antialiasing. Colours are compared in
 * premultiplied form, just as the image stores them, so the translucent pill needs no conversion
 * back. Beyond fixed points, the tests measure bar heights by summing coverage down a column and
 * follow the spinner by sampling its ring at chosen times.
 */
#include "app/shell/wayland/overlay_painter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>
#include <string>

namespace vorla {
namespace {

// The pixel as stored, premultiplied, at a logical point of the overlay.
QRgb stored(const QImage& image, double x, double y) {
  // Logical points are scaled and then truncated, so a point names the pixel that contains it:
  // (131.5, 30.5) is pixel (131, 30) at ratio 1 and pixel (263, 61) at ratio 2.
  const double ratio = image.devicePixelRatio();
  const auto* line =
      reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y * ratio)));
  return line[static_cast<int>(x * ratio)];
}

// QColor::fromRgba takes the channels as they are and does not divide by alpha, hence the suffix:
// the printed pill colour is darker than its unpremultiplied value.
std::string text(QRgb pixel) {
  return QColor::fromRgba(pixel).name(QColor::HexArgb).toStdString() + " (premultiplied)";
}

bool near(QRgb actual, QRgb expected, int tolerance = 1) {
  return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
         std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
         std::abs(qBlue(actual) - qBlue(expected)) <= tolerance &&
         std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

// Premultiplying scales each channel by 0xe6 / 255: 0x1c (28) becomes 25 and 0x1e (30) becomes 27.
// The opaque colours below are the same in both forms and need no conversion.
const QRgb PILL = qPremultiply(qRgba(0x1c, 0x1c, 0x1e, 0xe6));
const QRgb ACCENT_DARK = qRgb(0x5a, 0xae, 0xfc);
const QRgb ACCENT_LIGHT = qRgb(0x2f, 0x86, 0xe8);
const QRgb ERROR_RED = qRgb(0x7a, 0x2e, 0x28);
const QRgb WHITE = qRgb(0xff, 0xff, 0xff);
const QRgb NOTHING = qRgba(0, 0, 0, 0);

// Each mode's pill in the middle of the overlay, at points of its background and of what
// it holds, in both appearances and at two pixel ratios.
TEST(PaintOverlay, DrawsEachModesPillAsTheWebOverlay) {
  const struct {
    OverlayMode mode;
    Appearance appearance;
    double x, y;
    QRgb colour;
    const char* what;
  } cases[] = {
      {OverlayMode::Recording, Appearance::Dark, 105, 30, PILL, "left end of the wide pill"},
      {OverlayMode::Recording, Appearance::Dark, 155, 30, PILL, "right end of the wide pill"},
      {OverlayMode::Recording, Appearance::Dark, 117, 30, WHITE, "first bar"},
      {OverlayMode::Recording, Appearance::Dark, 142, 30, WHITE, "last bar"},
      {OverlayMode::Recording, Appearance::Dark, 120, 30, PILL, "between two bars"},
      {OverlayMode::Recording, Appearance::Light, 105, 30, PILL, "the same in light"},
      {OverlayMode::Recording, Appearance::Dark, 96, 30, NOTHING, "left of the wide pill"},
      {OverlayMode::Working, Appearance::Dark, 121, 30, PILL, "small pill"},
      {OverlayMode::Working, Appearance::Dark, 110, 30, NOTHING, "left of the small pill"},
      {OverlayMode::Done, Appearance::Dark, 121, 30, ACCENT_DARK, "dark accent"},
      {OverlayMode::Done, Appearance::Light, 121, 30, ACCENT_LIGHT, "light accent"},
      {OverlayMode::Done, Appearance::Dark, 131.5, 30.5, WHITE, "check mark's long stroke"},
      {OverlayMode::Done, Appearance::Dark, 128, 26, ACCENT_DARK, "above the check mark"},
      {OverlayMode::Error, Appearance::Dark, 121, 30, ERROR_RED, "error red"},
      {OverlayMode::Error, Appearance::Light, 121, 30, ERROR_RED, "error red in light"},
      {OverlayMode::Error, Appearance::Dark, 130, 30, WHITE, "where the cross's lines meet"},
      {OverlayMode::Error, Appearance::Dark, 130, 26, ERROR_RED, "between the cross's arms"},
      {OverlayMode::Recording, Appearance::Dark, 10, 10, NOTHING, "the corner"},
  };
  for (const double ratio : {1.0, 2.0}) {
    for (const auto& [mode, appearance, x, y, colour, what] : cases) {
      // Full levels make the bars as tall as they get, so the points at y = 30 lie well inside
      // them. The other modes get the same levels, which must not show there.
      const QImage image = paint_overlay(
          {.mode = mode, .levels = {1, 1, 1, 1, 1, 1}, .appearance = appearance}, ratio);
      const QRgb pixel = stored(image, x, y);
      EXPECT_TRUE(near(pixel, colour, ratio == 1.0 ? 2 : 4))
          << what << " at ratio " << ratio << ": " << text(pixel) << ", not " << text(colour);
    }
  }
}

TEST(PaintOverlay, IsOverlaySizedAtItsPixelRatio) {
  for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
    const QImage image = paint_overlay({.mode = OverlayMode::Done}, ratio);
    // The size is written out rather than taken from OVERLAY_SIZE, so a change to that constant
    // fails here. At ratio 1.5 the image must be 390 × 90 pixels.
    EXPECT_EQ(image.size(), QSize(260, 60) * ratio);
    EXPECT_EQ(image.devicePixelRatio(), ratio);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  }
}

TEST(PaintOverlay, HiddenIsTransparent) {
  const QImage image =
      paint_overlay({.mode = OverlayMode::Hidden, .levels = {1, 1, 1, 1, 1, 1}}, 1);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(stored(image, x, y), NOTHING) << x << ", " << y;
  }
}

// The shadow lies below the pill only, black, and fades out within a few pixels.
TEST(PaintOverlay, ShadesBeneathThePill) {
  const QImage image = paint_overlay({.mode = OverlayMode::Working}, 1);
  // Rows 18 and 41 are equally far from the middle at y = 30, their centres being 11.5 px above
  // and below it. A shadow without an offset would give both the same alpha.
  const QRgb below = stored(image, 130, 41);
  EXPECT_GT(qAlpha(below), 0x08);
  EXPECT_LT(qAlpha(below), 0x40);
  EXPECT_EQ(qRed(below) + qGreen(below) + qBlue(below), 0) << "black";
  EXPECT_LT(qAlpha(stored(image, 130, 18)), qAlpha(below)) << "it falls 1 px down";
  EXPECT_EQ(stored(image, 130, 52), NOTHING);
}

// How much of the left column of a bar is covered, in pixels: its height less what its
// round ends (radius 1) leave out.
double bar_area(const QImage& image, int bar) {
  // Bars stand 5 px apart, so bar 0 is read at x = 117 and bar 5 at x = 142. Each row adds 1 for
  // white, 0 for bare pill and a fraction for an antialiased edge.
  const int x = 117 + 5 * bar;
  double covered = 0;
  for (int y = 19; y < 41; ++y)
    covered += (qRed(stored(image, x, y)) - qRed(PILL)) / double(255 - qRed(PILL));
  return covered;
}

TEST(PaintOverlay, BarsFollowTheLevelHistory) {
  const LevelHistory levels = {0, 0.004, 0.01, 0.02, 0.05, 0.3};
  const QImage image = paint_overlay({.mode = OverlayMode::Recording, .levels = levels}, 1);
  // A round corner of radius 1 leaves 1 - π/4, about 0.215 px, of its pixel uncovered. The left
  // column has one at the top and one at the bottom, about 0.43 px together.
  const double ends = 2 * (1 - std::numbers::pi / 4);
  double previous = 0;
  for (std::size_t bar = 0; bar < levels.size(); ++bar) {
    const double area = bar_area(image, static_cast<int>(bar));
    EXPECT_NEAR(area, 14 * bar_height_percent(levels[bar]) / 100 - ends, 0.15) << "bar " << bar;
    EXPECT_GT(area, previous) << "bar " << bar << " grows with its level";
    previous = area;
  }
  // The loop takes its expected heights from bar_height_percent, so these two checks pin the ends
  // of the scale without it: about 13.57 px of coverage for the loudest bar and 1.67 px for the
  // silent one.
  EXPECT_NEAR(bar_area(image, 5), 14 - ends, 0.15) << "a loud level fills the band";
  EXPECT_NEAR(bar_area(image, 0), 2.1 - ends, 0.15) << "silence leaves 15 %";
}

// The bright quarter of the ring starts at the top, turns clockwise once in 0.72 s, and
// fades in after 0.12 s.
TEST(PaintOverlay, SpinnerTurnsClockwise) {
  const double turn = 0.72;
  const struct {
    double seconds;
    double bright_x, bright_y;
    double dim_x, dim_y;
  } cases[] = {
      {2 * turn, 129.5, 25.6, 129.5, 34.4},             // top bright, bottom dim
      {2 * turn + turn / 4, 134.4, 29.5, 125.6, 29.5},  // right bright, left dim
      {2 * turn + turn / 2, 129.5, 34.4, 129.5, 25.6},  // bottom bright
      {3 * turn - turn / 4, 125.6, 29.5, 134.4, 29.5},  // left bright
  };
  for (const auto& [seconds, bright_x, bright_y, dim_x, dim_y] : cases) {
    const QImage image =
        paint_overlay({.mode = OverlayMode::Working, .working_seconds = seconds}, 1);
    EXPECT_GT(qRed(stored(image, bright_x, bright_y)), 200) << seconds << " s";
    const int dim = qRed(stored(image, dim_x, dim_y));
    EXPECT_GT(dim, qRed(PILL) + 20) << seconds << " s: the track shows";
    EXPECT_LT(dim, 130) << seconds << " s";
  }
  // 0.1 s is still before the fade begins, so even the place where the bright part would be must
  // match the bare pill.
  const QImage start = paint_overlay({.mode = OverlayMode::Working, .working_seconds = 0.1}, 1);
  EXPECT_TRUE(near(stored(start, 129.5, 25.6), PILL)) << "not faded in yet";
  const QImage fading = paint_overlay({.mode = OverlayMode::Working, .working_seconds = 0.2}, 1);
  const int half = qRed(stored(fading, 129.5, 25.6));
  EXPECT_GT(half, qRed(PILL) + 20);
  EXPECT_LT(half, 200) << "half faded in";
}

}  // namespace
}  // namespace vorla
