/*
 * Paints black tray shapes with QPainter, each drawn around the centre of one shared box; the
 * ring-and-dot image is both helpers used on the same canvas.
 */
#include "app/shell/tray_images.h"

#include <QPainter>

namespace vorla {
namespace {

// The 32-pixel square that holds every shape: pixels 6 to 37.
constexpr QRectF kShapeBox(6.0, 6.0, 32.0, 32.0);
constexpr double kRingStroke = 5.0;
constexpr double kDotDiameter = 14.0;

void draw_ring(QPainter& painter) {
  painter.setPen(QPen(Qt::black, kRingStroke));
  painter.setBrush(Qt::NoBrush);
  // The pen straddles the outline, so half its width is taken off each side: 6 + 2.5 = 8.5, and
  // the stroke's outer edge falls back on 6.
  const double inset = kRingStroke / 2;
  painter.drawEllipse(kShapeBox.adjusted(inset, inset, -inset, -inset));
}

void draw_disc(QPainter& painter, double diameter) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  QRectF box(0, 0, diameter, diameter);
  // A 14-pixel dot centred on 22 spans 15 to 29.
  box.moveCenter(kShapeBox.center());
  painter.drawEllipse(box);
}

}  // namespace

QImage draw_tray_image(TrayImage image) {
  QImage canvas(TRAY_IMAGE_SIZE, TRAY_IMAGE_SIZE, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels.
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  switch (image) {
    case TrayImage::Ring:
      draw_ring(painter);
      break;
    case TrayImage::Disc:
      draw_disc(painter, kShapeBox.width());
      break;
    case TrayImage::RingAndDot:
      draw_ring(painter);
      draw_disc(painter, kDotDiameter);
      break;
  }
  return canvas;
}

}  // namespace vorla
