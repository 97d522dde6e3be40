/*
 * Converts between Qt's logical screen measures and physical pixels: sizes are multiplied by the
 * scale, offsets divided by it.
 */
#include "app/shell/screens.h"

#include <QScreen>
#include <cmath>

namespace vorla {

Monitor monitor_of(const QScreen& screen) {
  const QRect geometry = screen.geometry();
  const double scale = screen.devicePixelRatio();
  return Monitor{
      .x = geometry.x(),
      .y = geometry.y(),
      .width = static_cast<std::uint32_t>(std::lround(geometry.width() * scale)),
      .height = static_cast<std::uint32_t>(std::lround(geometry.height() * scale)),
      .scale_factor = scale,
  };
}

QPoint logical_position(PhysicalPosition position, const Monitor& monitor) {
  const double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
  // For x = 3100 on a monitor at 1920 with scale 2, this gives 1920 + 1180 / 2 = 2510.
  return QPoint(monitor.x + static_cast<int>(std::lround((position.x - monitor.x) / scale)),
                monitor.y + static_cast<int>(std::lround((position.y - monitor.y) / scale)));
}

}  // namespace vorla
