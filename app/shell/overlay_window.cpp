#include "app/shell/overlay_window.h"

#include "app/shell/x11_window_hints.h"

namespace vorla {

OverlayWindow::OverlayWindow() {
  setWindowTitle("Vorla");
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                 Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(260, 60);
}

void OverlayWindow::show_passively() {
  // The window manager drops these hints whenever the window is hidden, so they are set
  // again before every show.
  mark_as_overlay_for_x11(*this);
  show();
}

}  // namespace vorla
