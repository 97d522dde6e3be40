#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string_view>

#include "app/shell/wayland/layer_overlay.h"
#include "app/shell/wayland/overlay_model.h"
#include "app/shell/wayland/overlay_painter.h"

namespace vorla {

class ColorSchemeWatch;

// The overlay of a Wayland session whose compositor offers a layer shell: it follows the
// events the web overlay listens to and draws the same pill into a layer surface, where
// it never takes the keyboard focus. On the UI thread; a QObject so that it can go with
// the windows.
class WaylandOverlay final : public QObject {
  Q_OBJECT

 public:
  // Null when the compositor offers no layer shell (see LayerOverlay::connect). Follows
  // the desktop's colour scheme through the session bus.
  static std::unique_ptr<WaylandOverlay> connect();

  // Where the layer surface goes: the X11 overlay window's size, as far above the bottom of
  // the output.
  static LayerOverlay::Placement placement();

  // Draws on `layer` in `appearance`, until told otherwise.
  WaylandOverlay(std::unique_ptr<LayerOverlay> layer, Appearance appearance);
  ~WaylandOverlay() override;

  void show();
  void hide();

  // A "status" or "level" event as the shell emits it; others are ignored.
  void apply_event(std::string_view name, std::string_view payload_json);
  void set_appearance(Appearance appearance);

 private:
  void redraw();

  std::unique_ptr<LayerOverlay> layer_;
  std::unique_ptr<ColorSchemeWatch> color_scheme_;
  OverlayModel model_;
  Appearance appearance_;
  QElapsedTimer working_;  // since the working mode began
  QTimer spinner_;
};

}  // namespace vorla
