#pragma once

#include <QImage>

#include "app/tray/tray_handles.h"

namespace vorla {

// Edge length of the tray images, in pixels.
inline constexpr int TRAY_IMAGE_SIZE = 44;

// The tray image for `image`: a black shape on a transparent 44 × 44 square, centred in
// pixels 6 to 37 on both axes.
QImage draw_tray_image(TrayImage image);

}  // namespace vorla
