#pragma once

#include <QPointer>
#include <atomic>
#include <mutex>
#include <vector>

#include "app/shell/ui_dispatcher.h"
#include "app/state/shell.h"

namespace vorla {

class Bridge;
class MainWindow;
class OverlayWindow;
class WaylandOverlay;

// The desktop as the core sees it, over Qt. Callable from any thread: window work is
// queued to the UI thread and never waited for; screen facts come from a copy that the
// UI thread keeps current.
//
// On Wayland the overlay window would take the keyboard focus, and with it the pasted
// text, so the overlay is a layer surface of its own there (WaylandOverlay), or not shown
// at all when the compositor offers no layer shell. The overlay window's page still runs.
class QtShell final : public Shell {
 public:
  // On the UI thread. The windows and bridges must outlive the event loop.
  QtShell(MainWindow& main, OverlayWindow& overlay, std::vector<Bridge*> bridges);

  void emit_event(std::string_view name, std::string payload_json) override;
  std::optional<Monitor> primary_monitor() const override;
  std::optional<Monitor> overlay_current_monitor() const override;
  std::optional<PhysicalSize> overlay_outer_size() const override;
  void show_overlay(std::optional<PhysicalPosition> position) override;
  void hide_overlay() override;
  void show_main_window() override;
  void exit(int code) override;
  // Ends the event loop; the program then starts itself again (see run()).
  void restart() override;

  // Whether the event loop ended for a restart.
  bool restart_requested() const { return restart_requested_.load(); }

 private:
  enum class OverlayKind { Window, Layer, None };

  struct Screens {
    std::optional<Monitor> primary;
    std::optional<Monitor> overlay_monitor;
    std::optional<PhysicalSize> overlay_size;
  };

  void watch_screens();
  void refresh_screens();  // UI thread
  Screens screens() const;

  QPointer<MainWindow> main_;
  QPointer<OverlayWindow> overlay_;
  OverlayKind overlay_kind_ = OverlayKind::Window;
  QPointer<WaylandOverlay> layer_overlay_;  // goes with the main window
  std::vector<QPointer<Bridge>> bridges_;
  UiDispatcher ui_;

  mutable std::mutex screens_mutex_;
  Screens screens_;
  std::atomic<bool> restart_requested_{false};
};

}  // namespace vorla
