#pragma once

#include <QPoint>
#include <optional>

#include "app/state/overlay_placement.h"

class QScreen;

namespace vorla {

// A screen in physical pixels. Qt keeps a screen's top-left corner where the system has
// it and divides only its size by the scale factor.
Monitor monitor_of(const QScreen& screen);

// The point in Qt's device-independent coordinates for a physical position on `monitor`.
QPoint logical_position(PhysicalPosition position, const Monitor& monitor);

}  // namespace vorla
