#pragma once

#include <QWebEngineView>

namespace vorla {

// The small window shown during a dictation: 260 × 60, frameless, transparent, without
// shadow, above other windows, on every desktop, left out of the window switcher, and it
// never takes the keyboard focus, so the text goes where the user is typing.
class OverlayWindow final : public QWebEngineView {
 public:
  OverlayWindow();

  // Shows the window without activating it.
  void show_passively();
};

}  // namespace vorla
