#pragma once

#include <array>
#include <functional>
#include <string_view>

namespace vorla {

// One line of the tray menu as it is built; an entry with an empty id is a separator.
struct TrayMenuEntry {
  std::string_view id;
  std::string_view text;
  bool enabled;
};

inline constexpr std::array<TrayMenuEntry, 7> TRAY_MENU{{
    {"status", "Laster talemodell", false},
    {"pause", "Pause lytting", false},
    {"", "", false},
    {"update", "Se etter oppdatering", true},
    {"settings", "Innstillinger…", true},
    {"", "", false},
    {"quit", "Avslutt Vorla", true},
}};

// What the tray's items do; the app provides them.
struct TrayActions {
  std::function<void()> toggle_pause;  // the pause switch: pause, or resume when paused
  std::function<void()> update;        // look for an update, or install the one found
  std::function<void()> show_main_window;
  std::function<void(int code)> exit;
};

// Runs the action of the item `id`; the status line and unknown ids do nothing.
void handle_tray_click(std::string_view id, const TrayActions& actions);

}  // namespace vorla
