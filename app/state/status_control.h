#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/state/app_state.h"

namespace vorla {

inline constexpr std::chrono::milliseconds LEVEL_PUMP_INTERVAL{66};
inline constexpr std::chrono::milliseconds OVERLAY_HIDE_DELAY{420};
inline constexpr std::chrono::seconds ERROR_DISPLAY_TIME{4};

// Answers the status to move to from the current one, or nothing to stay.
using StatusRule = std::function<std::optional<Status>(const Status& current)>;

// The only way to change the status. Asks `rule` and stores its answer in one step under
// the status lock, so that no other change slips in between the look and the store; tells
// every window and brings the tray in step in the order the changes were stored; shows the
// overlay during a dictation (hiding it OVERLAY_HIDE_DELAY after one ends, on the state's
// timers). Returns whether the status changed. `rule` must be brief and take no lock.
bool change_status(const std::shared_ptr<AppState>& state, const StatusRule& rule);

// Changes the status whatever it is now.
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
