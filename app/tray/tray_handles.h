#pragma once

#include <string>

namespace vorla {

// The three tray images: black shapes, 44 × 44 pixels.
enum class TrayImage {
  Ring,        // ready, paused, error
  Disc,        // recording
  RingAndDot,  // busy: transcribing, formatting, pasting, downloading, loading
};

// What the state keeps of the tray: the icon and the menu items whose look changes.
// Implementations carry each change over to the UI thread; calls may come from any thread.
class TrayHandles {
 public:
  virtual ~TrayHandles() = default;

  virtual void set_image(TrayImage image) = 0;
  virtual void set_tooltip(const std::string& text) = 0;
  virtual void set_status_text(const std::string& text) = 0;
  virtual void set_pause_item(const std::string& text, bool enabled) = 0;
  // Only the text changes; the update item stays enabled.
  virtual void set_update_text(const std::string& text) = 0;
  // Disables the pause item and leaves its text.
  virtual void disable_pause_item() = 0;
};

}  // namespace vorla
