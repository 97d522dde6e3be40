#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/state/overlay_placement.h"

namespace vorla {

// Everything the application core asks of the desktop. The Qt shell implements it; tests
// use a recording fake. Every call may come from any thread: the implementation carries
// window work over to the UI thread and never blocks the caller on it.
class Shell {
 public:
  virtual ~Shell() = default;

  // Sends the event `name` with its JSON payload (compact text) to every window.
  virtual void emit_event(std::string_view name, std::string payload_json) = 0;

  // The screens, in physical pixels. Empty when the system cannot say.
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual std::optional<Monitor> overlay_current_monitor() const = 0;
  // The overlay's outer size in physical pixels; empty when there is no overlay window.
  virtual std::optional<PhysicalSize> overlay_outer_size() const = 0;

  // Moves the overlay to `position` (when given) and shows it without taking the focus.
  virtual void show_overlay(std::optional<PhysicalPosition> position) = 0;
  virtual void hide_overlay() = 0;

  // Shows the main window, restores it if minimised and gives it the focus.
  virtual void show_main_window() = 0;

  // Ends the event loop with `code`.
  virtual void exit(int code) = 0;
  // Starts the program anew and ends this process.
  virtual void restart() = 0;
};

}  // namespace vorla
