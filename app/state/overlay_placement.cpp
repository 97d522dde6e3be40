#include "app/state/overlay_placement.h"

namespace vorla {

PhysicalPosition overlay_position(const Monitor& monitor, PhysicalSize overlay) {
  // Signed arithmetic: an overlay wider than the screen goes left of the screen's edge.
  // Division and the margin truncate toward zero.
  const std::int64_t x =
      std::int64_t{monitor.x} + (std::int64_t{monitor.width} - std::int64_t{overlay.width}) / 2;
  const auto margin =
      static_cast<std::int64_t>(monitor.scale_factor * OVERLAY_BOTTOM_MARGIN_POINTS);
  const std::int64_t y = std::int64_t{monitor.y} + std::int64_t{monitor.height} -
                         std::int64_t{overlay.height} - margin;
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

}  // namespace vorla
