#pragma once

#include <chrono>
#include <string>

#include "app/state/app_state.h"

namespace vorla {

inline constexpr std::chrono::milliseconds LEVEL_PUMP_INTERVAL{66};
inline constexpr std::chrono::milliseconds OVERLAY_HIDE_DELAY{420};
inline constexpr std::chrono::seconds ERROR_DISPLAY_TIME{4};

// The only way to change the status: stores it, tells every window, brings the tray in
// step, and shows the overlay during a dictation (hiding it OVERLAY_HIDE_DELAY after one ends,
// on the state's timers).
void set_status(const std::shared_ptr<AppState>& state, Status status);

Status current_status(const AppState& state);

// Shows an error and, ERROR_DISPLAY_TIME later, returns to idle if the status is still an error and
// a speech engine is loaded.
void set_error(const std::shared_ptr<AppState>& state, const std::string& message);

// Pauses from idle, or resumes from paused; nothing else changes.
void set_paused(const std::shared_ptr<AppState>& state, bool paused);

// While the status is recording: sends the microphone level to the windows now, and again
// every LEVEL_PUMP_INTERVAL on the timers for as long as it stays recording.
void level_pump(const std::shared_ptr<AppState>& state);

}  // namespace vorla
