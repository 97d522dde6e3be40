#pragma once

#include <QImage>
#include <QSize>

#include "app/shell/wayland/overlay_model.h"

namespace vorla {

// The two appearances of the web interface; the overlay differs only in its accent colour.
enum class Appearance { Dark, Light };

// The overlay's size in logical pixels, the same as the X11 overlay window's.
inline constexpr QSize OVERLAY_SIZE{260, 60};

// Everything the overlay's picture depends on.
struct OverlayPicture {
  OverlayMode mode = OverlayMode::Hidden;
  LevelHistory levels = SILENT_LEVELS;
  // Time since the working mode began: turns the spinner and fades it in.
  double working_seconds = 0;
  Appearance appearance = Appearance::Dark;
};

// The overlay as the web overlay draws it (ui/src/styles/overlay.css): one pill in the
// middle of a transparent OVERLAY_SIZE, with the level bars, the spinner, a check mark or
// a cross. The image has OVERLAY_SIZE × `device_pixel_ratio` pixels, premultiplied
// ARGB32, and that ratio set.
QImage paint_overlay(const OverlayPicture& picture, double device_pixel_ratio);

}  // namespace vorla
