#pragma once

#include <cstdint>

namespace vorla {

// A screen in physical pixels, with its scale factor (physical pixels per point).
struct Monitor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale_factor = 1.0;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Gap between the overlay's lower edge and the bottom of the screen, in points.
inline constexpr double OVERLAY_BOTTOM_MARGIN_POINTS = 72.0;

// Where the overlay's top-left corner goes: centred horizontally, 72 points above the
// bottom of `monitor`. Sizes are the overlay's outer size in physical pixels.
PhysicalPosition overlay_position(const Monitor& monitor, PhysicalSize overlay);

}  // namespace vorla
