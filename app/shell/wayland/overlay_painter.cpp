/*
 * Paints the overlay into a transparent image, in logical pixels that the painter scales by the
 * device pixel ratio. paint_overlay() lays down the shadow, then the pill, then what the mode
 * calls for: level bars, a spinner or an icon. Nothing is remembered between calls; the spinner's
 * position follows from the seconds passed in, so an animation comes from painting again with a
 * later time.
 */
#include "app/shell/wayland/overlay_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vorla {
namespace {

// Lengths in logical pixels and colours, as ui/src/styles/overlay.css and tokens.css give
// them.
constexpr QPointF CENTRE{OVERLAY_SIZE.width() / 2.0, OVERLAY_SIZE.height() / 2.0};
constexpr double PILL_HEIGHT = 22;
// As wide as it is high, so with corners of half the height the pill is a circle unless it is
// recording.
constexpr double PILL_WIDTH = 22;
constexpr double RECORDING_PILL_WIDTH = 60;
constexpr double BAR_WIDTH = 2;
constexpr double BAR_GAP = 3;
constexpr double BAR_BAND_HEIGHT = 14;
constexpr double SPINNER_SIZE = 10;
constexpr double SPINNER_BORDER = 1.5;
constexpr double SPINNER_TURN_SECONDS = 0.72;
// The spinner starts to appear after 0.12 s and is fully visible at 0.32 s.
constexpr double SPINNER_FADE_DELAY_SECONDS = 0.12;
constexpr double SPINNER_FADE_SECONDS = 0.2;
constexpr double ICON_SIZE = 12;
constexpr double ICON_STROKE = 1.8;
constexpr double SHADOW_OFFSET_Y = 1;
constexpr double SHADOW_BLUR = 4;  // CSS blur radius: twice the Gaussian's deviation

// The fourth value is the alpha: 0xe6 is 230 of 255, about 90 percent, so the desktop shines
// through a little.
const QColor PILL_COLOUR{0x1c, 0x1c, 0x1e, 0xe6};
const QColor DONE_DARK{0x5a, 0xae, 0xfc};
const QColor DONE_LIGHT{0x2f, 0x86, 0xe8};
const QColor ERROR_COLOUR{0x7a, 0x2e, 0x28};
const QColor FOREGROUND{0xff, 0xff, 0xff};
const QColor SPINNER_TRACK{0xff, 0xff, 0xff, 0x40};
const QColor SHADOW_COLOUR{0, 0, 0, 0x40};

// CSS's cubic-bezier() timing function at progress `x` in [0, 1].
double cubic_bezier(double x1, double y1, double x2, double y2, double x) {
  // One coordinate of a Bézier curve from 0 to 1. The start point's term is zero and drops out,
  // and the end point's leaves t³.
  const auto at = [](double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  // x(t) rises monotonically for CSS's control points, so halving finds t.
  double low = 0;
  double high = 1;
  // Thirty halvings narrow t to 2^-30, less than a billionth.
  for (int i = 0; i < 30; ++i) {
    const double mid = (low + high) / 2;
    (at(x1, x2, mid) < x ? low : high) = mid;
  }
  return at(y1, y2, (low + high) / 2);
}

// CSS's `ease`, the timing of the spinner's fade-in.
double ease(double x) {
  return cubic_bezier(0.25, 0.1, 0.25, 1, std::clamp(x, 0.0, 1.0));
}

// Around the centre (130, 30) this gives x 100 and width 60 when recording, otherwise x 119 and
// width 22; y is 19 and the height 22 in both cases.
QRectF pill_rect(OverlayMode mode) {
  const double width = mode == OverlayMode::Recording ? RECORDING_PILL_WIDTH : PILL_WIDTH;
  return {CENTRE.x() - width / 2, CENTRE.y() - PILL_HEIGHT / 2, width, PILL_HEIGHT};
}

// Only Done depends on the appearance. Recording and Working share the default colour.
QColor pill_colour(OverlayMode mode, Appearance appearance) {
  switch (mode) {
    case OverlayMode::Done:
      return appearance == Appearance::Light ? DONE_LIGHT : DONE_DARK;
    case OverlayMode::Error:
      return ERROR_COLOUR;
    default:
      return PILL_COLOUR;
  }
}

// Blurs the alpha of a black image with a Gaussian of `deviation` pixels, one direction
// at a time.
void blur_black(QImage& image, double deviation) {
  // Beyond three deviations the weights are negligible. A deviation of 2 gives a radius of 6 and
  // 13 weights. The deviation must be above zero, since it is divided by below.
  const int radius = static_cast<int>(std::ceil(deviation * 3));
  std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
  double total = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double weight = std::exp(-(i * i) / (2 * deviation * deviation));
    kernel[static_cast<std::size_t>(i + radius)] = weight;
    total += weight;
  }
  // Weights that add up to 1 keep the alpha unchanged inside evenly filled areas.
  for (double& weight : kernel)
    weight /= total;

  const int width = image.width();
  const int height = image.height();
  // Kept as doubles through both passes, so rounding happens once, at the end.
  std::vector<double> alpha(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x)
      alpha[static_cast<std::size_t>(y * width + x)] = qAlpha(line[x]);
  }
  std::vector<double> pass(alpha.size());
  // Blurs along the direction (dx, dy). Pixels beyond the edge count as transparent, so the image
  // needs a margin around the shape. `from` and `to` must be different buffers, or already blurred
  // values would be read again.
  const auto convolve = [&](const std::vector<double>& from, std::vector<double>& to, int dx,
                            int dy) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) {
          const int sx = x + i * dx;
          const int sy = y + i * dy;
          if (sx >= 0 && sx < width && sy >= 0 && sy < height)
            sum += kernel[static_cast<std::size_t>(i + radius)] *
                   from[static_cast<std::size_t>(sy * width + sx)];
        }
        to[static_cast<std::size_t>(y * width + x)] = sum;
      }
    }
  };
  // A Gaussian can be split into a horizontal and a vertical pass with the same result: 13 + 13
  // samples for each pixel instead of 13 × 13.
  convolve(alpha, pass, 1, 0);
  convolve(pass, alpha, 0, 1);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int value =
          static_cast<int>(std::lround(alpha[static_cast<std::size_t>(y * width + x)]));
      // Black stays 0, 0, 0 when premultiplied, so writing the alpha alone gives a valid pixel.
      line[x] = qRgba(0, 0, 0, std::clamp(value, 0, 255));
    }
  }
}

// The pill's box shadow. CSS draws an outer shadow only outside the box, so none of it
// shows through the translucent pill.
void paint_shadow(QPainter& painter, const QPainterPath& pill, double ratio) {
  // 8 logical pixels on each side, more than the 6 that the blur reaches, so the shadow fades out
  // before the image ends. The round pill gives an area of 38 × 38 starting at (111, 12).
  const double reach = SHADOW_BLUR * 2;
  const QRectF area =
      pill.boundingRect().translated(0, SHADOW_OFFSET_Y).adjusted(-reach, -reach, reach, reach);
  QImage shadow((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    // In a scope of its own, so this painter has finished before blur_black() works on the pixels
    // directly.
    QPainter shape(&shadow);
    shape.setRenderHint(QPainter::Antialiasing);
    shape.scale(ratio, ratio);
    // Moves the area's corner to the image's origin and the shape down by the offset: the pill's
    // top at 19 lands at 19 + 1 - 12 = 8, just inside the margin.
    shape.translate(-area.topLeft() + QPointF(0, SHADOW_OFFSET_Y));
    shape.fillPath(pill, SHADOW_COLOUR);
  }
  // In device pixels, as the blur works on the raw image: 2 at ratio 1 and 4 at ratio 2.
  blur_black(shadow, SHADOW_BLUR / 2 * ratio);
  // Without the ratio the image would be drawn too large on a scaled output.
  shadow.setDevicePixelRatio(ratio);

  QPainterPath outside;
  outside.addRect(QRectF(QPointF(0, 0), OVERLAY_SIZE));
  // The clip must end with the shadow, or the pill and its content, painted next, would be cut
  // away.
  painter.save();
  painter.setClipPath(outside.subtracted(pill));
  painter.drawImage(area.topLeft(), shadow);
  painter.restore();
}

// The bars sit on whole device pixels, so that each stays sharp.
void paint_bars(QPainter& painter, const LevelHistory& levels, double ratio) {
  // 6 × 2 + 5 × 3 = 27, so the band starts at 130 - 13.5 = 116.5.
  const double band_width = LEVEL_BAR_COUNT * BAR_WIDTH + (LEVEL_BAR_COUNT - 1) * BAR_GAP;
  const double left = CENTRE.x() - band_width / 2;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // At ratio 1 the first bar moves from 116.5 to 117; at ratio 2, 116.5 is device pixel 233
    // already and stays.
    const double x =
        std::round((left + static_cast<double>(i) * (BAR_WIDTH + BAR_GAP)) * ratio) / ratio;
    // From 2.1 pixels for silence to 14 at full height, growing up and down from the centre line.
    const double height = BAR_BAND_HEIGHT * bar_height_percent(levels[i]) / 100;
    const QRectF bar(x, CENTRE.y() - height / 2, BAR_WIDTH, height);
    const double corner = std::min(1.0, height / 2);
    QPainterPath path;
    path.addRoundedRect(bar, corner, corner);
    painter.fillPath(path, FOREGROUND);
  }
}

// A ring whose upper quarter is bright, turning clockwise.
void paint_spinner(QPainter& painter, double seconds) {
  // At 0.22 s the progress is 0.5 and the opacity about 0.8. Before the delay is over the progress
  // is negative, which ease() clamps to 0.
  const double opacity = ease((seconds - SPINNER_FADE_DELAY_SECONDS) / SPINNER_FADE_SECONDS);
  if (opacity <= 0)
    return;
  // The pen is centred on the ring's line, so the radius is 4.25 and the outer edge lies at 4.25 +
  // 0.75 = 5, half the spinner's size.
  const double radius = (SPINNER_SIZE - SPINNER_BORDER) / 2;
  const QRectF ring(CENTRE.x() - radius, CENTRE.y() - radius, 2 * radius, 2 * radius);
  // Only the fraction of the turn counts: 0.9 s is 1.25 turns, so 0.25.
  const double turns = std::fmod(std::max(seconds, 0.0) / SPINNER_TURN_SECONDS, 1.0);

  painter.save();
  painter.setOpacity(opacity);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(SPINNER_TRACK, SPINNER_BORDER));
  painter.drawEllipse(ring);
  // Qt's angles run counter-clockwise from three o'clock, in sixteenths of a degree: the
  // upper quarter spans 45° to 135°.
  QPen bright(FOREGROUND, SPINNER_BORDER);
  // Qt's default cap would extend the arc beyond its quarter at both ends.
  bright.setCapStyle(Qt::FlatCap);
  painter.setPen(bright);
  // Subtracting makes it turn clockwise. A quarter turn starts at 45 - 90 = -45°, or -720
  // sixteenths, so the bright part is on the right.
  const int start = static_cast<int>(std::lround((45 - turns * 360) * 16));
  painter.drawArc(ring, start, 90 * 16);
  painter.restore();
}

// An icon's strokes in its 12 × 12 box, centred in the pill.
void paint_icon(QPainter& painter, const std::vector<std::vector<QPointF>>& strokes) {
  const QPointF origin = CENTRE - QPointF(ICON_SIZE / 2, ICON_SIZE / 2);
  QPainterPath path;
  for (const auto& stroke : strokes) {
    // Begins a new stroke without a line from the last one, as the cross needs. Every stroke must
    // have at least one point.
    path.moveTo(origin + stroke.front());
    for (std::size_t i = 1; i < stroke.size(); ++i)
      path.lineTo(origin + stroke[i]);
  }
  painter.strokePath(path,
                     QPen(FOREGROUND, ICON_STROKE, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

}  // namespace

QImage paint_overlay(const OverlayPicture& picture, double device_pixel_ratio) {
  // At ratio 2 the 260 × 60 overlay becomes an image of 520 × 120 device pixels.
  QImage image((QSizeF(OVERLAY_SIZE) * device_pixel_ratio).toSize(),
               QImage::Format_ARGB32_Premultiplied);
  // Set before the painter is created, so that everything below can use logical pixels.
  image.setDevicePixelRatio(device_pixel_ratio);
  // A new QImage holds undefined pixels until it is filled.
  image.fill(Qt::transparent);
  // Hidden still yields an image of the full size, entirely transparent.
  if (picture.mode == OverlayMode::Hidden)
    return image;

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath pill;
  const QRectF box = pill_rect(picture.mode);
  pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
  paint_shadow(painter, pill, device_pixel_ratio);
  painter.fillPath(pill, pill_colour(picture.mode, picture.appearance));

  switch (picture.mode) {
    case OverlayMode::Recording:
      paint_bars(painter, picture.levels, device_pixel_ratio);
      break;
    case OverlayMode::Working:
      paint_spinner(painter, picture.working_seconds);
      break;
    case OverlayMode::Done:  // the path "M2.5 6.5l2.5 2.5 4.5-5"
      paint_icon(painter, {{{2.5, 6.5}, {5, 9}, {9.5, 4}}});
      break;
    case OverlayMode::Error:  // the path "M3 3l6 6M9 3l-6 6"
      paint_icon(painter, {{{3, 3}, {9, 9}}, {{9, 3}, {3, 9}}});
      break;
    // Already returned above; listed so that the switch names every mode.
    case OverlayMode::Hidden:
      break;
  }
  return image;
}

}  // namespace vorla
