#pragma once

#include <QImage>
#include <QSize>
#include <functional>
#include <memory>

namespace vorla {

// A surface of the program's own on the desktop's overlay layer, through a Wayland
// connection of its own and the wlr layer shell (sway, Hyprland, KDE and other
// compositors offer it): anchored to the bottom centre of the output the compositor
// picks, above every window, never given the keyboard focus, letting clicks through to
// what lies beneath, and in no window list. A Qt window cannot be this on Qt 6.4.
//
// Lives on the UI thread, whose event loop handles the connection's events. When the
// connection is lost, it says so once in the log and shows nothing any more.
class LayerOverlay {
 public:
  struct Placement {
    QSize size;             // in logical pixels
    int bottom_margin = 0;  // gap to the bottom of the output, in logical pixels
  };

  // Connects to the compositor that WAYLAND_DISPLAY names, or to `display` (a socket name
  // in XDG_RUNTIME_DIR, or a path). Null, with one line in the log, when there is none or
  // it offers no layer shell.
  static std::unique_ptr<LayerOverlay> connect(Placement placement, const char* display = nullptr);

  ~LayerOverlay();
  LayerOverlay(const LayerOverlay&) = delete;
  LayerOverlay& operator=(const LayerOverlay&) = delete;

  // Puts the surface on the screen with the last image drawn, once the compositor has
  // configured it.
  void show();
  // Takes the surface off the screen.
  void hide();
  bool shown() const;

  // The picture to show, now or when shown: the placement's size times its device pixel
  // ratio, a whole number that becomes the buffer's scale. Newer pictures replace one
  // that waits for a free buffer.
  void draw(const QImage& image);

  // The scale of the outputs the surface shows on, the ratio to draw at: the largest
  // output's until the surface has appeared somewhere.
  int scale() const;
  // Called on the UI thread whenever scale() changes.
  void on_scale_changed(std::function<void()> callback);

  // False once the connection has been lost.
  bool connected() const;

 private:
  struct State;
  explicit LayerOverlay(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace vorla
