/*
 * Translates the program's status into calls on the tray: image, tooltip, status line and pause
 * item. A running update takes over the last two through show_tray_message, and refresh_tray
 * leaves them alone while `updating` is set.
 */
#include "app/state/refresh_tray.h"

namespace vorla {

TrayImage tray_image_for(const Status& status) {
  if (std::holds_alternative<status::Recording>(status))
    return TrayImage::Disc;
  if (std::holds_alternative<status::Idle>(status) ||
      std::holds_alternative<status::Paused>(status) ||
      std::holds_alternative<status::Error>(status)) {
    return TrayImage::Ring;
  }
  // Every remaining status, such as loading or downloading, counts as busy; a newly added kind
  // lands here too.
  return TrayImage::RingAndDot;
}

void refresh_tray(TrayHandles& tray, const Status& status, bool updating) {
  const std::string label = status_label(status);
  tray.set_image(tray_image_for(status));
  tray.set_tooltip("Vorla: " + label);
  if (updating)
    return;
  tray.set_status_text(label);
  const bool paused = std::holds_alternative<status::Paused>(status);
  const bool idle = std::holds_alternative<status::Idle>(status);
  // Clickable only when idle or paused; a recording, for example, shows the item greyed out.
  tray.set_pause_item(paused ? "Fortsett" : "Pause lytting", idle || paused);
}

void show_tray_message(TrayHandles& tray, const std::string& text) {
  tray.set_status_text(text);
  tray.disable_pause_item();
}

void set_update_item(TrayHandles& tray, const std::optional<std::string>& version) {
  tray.set_update_text(version ? "Oppdater til " + *version : "Se etter oppdatering");
}

}  // namespace vorla
