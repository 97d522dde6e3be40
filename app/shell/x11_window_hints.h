#pragma once

class QWidget;

namespace vorla {

// On X11: asks the window manager to keep `window` on every desktop, above others and out
// of the task bar, pager and window switcher. Call before the window is shown; does
// nothing on other platforms.
void mark_as_overlay_for_x11(QWidget& window);

}  // namespace vorla
