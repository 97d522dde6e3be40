/*
 * Moves the shared status from one value to the next and keeps the windows, the tray and the
 * overlay in step. The setters go through change_status, which runs a rule and sends the event
 * under the status lock; the overlay and the timers follow once the lock is released. Posted
 * timers are not cancelled, so each looks at the status again when it fires.
 */
#include "app/state/status_control.h"

#include "app/state/overlay_placement.h"
#include "app/state/refresh_tray.h"
#include "app/state/state_log.h"
#include "app/state/status_json.h"

namespace vorla {
namespace {

// Prefers the primary monitor and falls back to the one the overlay is on. With neither, the
// overlay is shown without a new position.
void show_overlay_placed(Shell& shell) {
  std::optional<Monitor> monitor = shell.primary_monitor();
  if (!monitor)
    monitor = shell.overlay_current_monitor();
  const std::optional<PhysicalSize> size = shell.overlay_outer_size();
  if (!size)
    return;  // no overlay window
  std::optional<PhysicalPosition> position;
  if (monitor)
    position = overlay_position(*monitor, *size);
  shell.show_overlay(position);
}

// The timers refuse work only while the program quits, when no timer matters any more.
void after(const std::shared_ptr<AppState>& state, Clock::Duration delay, TaskRunner::Task task) {
  state->runners.timers->post_after(delay, std::move(task));
}

}  // namespace

bool change_status(const std::shared_ptr<AppState>& state, const StatusRule& rule) {
  // Fetched before the update, so the tray slot is not read while the status lock is held.
  const std::shared_ptr<TrayHandles> tray = state->tray.get();
  const std::optional<Status> changed =
      state->status.update([&](Status& current) -> std::optional<Status> {
        std::optional<Status> next = rule(current);
        if (!next)
          return std::nullopt;
        current = *next;
        // Both only queue work for the interface thread, so they are brief enough to do
        // under the lock, which makes the windows and the tray see the changes in the
        // order they were stored.
        state->shell->emit_event("status", status_to_json(current));
        if (tray)
          refresh_tray(*tray, current, state->updating.load());
        return next;
      });
  if (!changed)
    return false;

  if (is_dictating(*changed)) {
    show_overlay_placed(*state->shell);
    return true;
  }
  // Each change to a status outside a dictation posts a hide, and the check when it fires keeps
  // the overlay up if a dictation has begun within the delay.
  after(state, OVERLAY_HIDE_DELAY, [state] {
    if (!is_dictating(current_status(*state)))
      state->shell->hide_overlay();
  });
  return true;
}

void set_status(const std::shared_ptr<AppState>& state, Status status) {
  change_status(state, [&status](const Status&) { return status; });
}

Status current_status(const AppState& state) {
  return state.status.get();
}

void set_error(const std::shared_ptr<AppState>& state, const std::string& message) {
  state_log->warn("{}", message);
  set_status(state, status::Error{message});
  after(state, ERROR_DISPLAY_TIME, [state] {
    // Read before change_status, because a rule runs under the status lock and must take no other.
    const bool engine_loaded = state->speech_engine.get() != nullptr;
    change_status(state, [engine_loaded](const Status& current) -> std::optional<Status> {
      if (engine_loaded && std::holds_alternative<status::Error>(current))
        return status::Idle{};
      return std::nullopt;
    });
  });
}

void set_paused(const std::shared_ptr<AppState>& state, bool paused) {
  change_status(state, [paused](const Status& current) -> std::optional<Status> {
    if (paused && std::holds_alternative<status::Idle>(current))
      return status::Paused{};
    if (!paused && std::holds_alternative<status::Paused>(current))
      return status::Idle{};
    return std::nullopt;
  });
}

// Each call posts at most one successor, so the chain ends by itself at the first call that finds
// another status than recording.
void level_pump(const std::shared_ptr<AppState>& state) {
  if (!std::holds_alternative<status::Recording>(current_status(*state)))
    return;
  state->shell->emit_event("level", level_to_json(current_level(state->audio)));
  after(state, LEVEL_PUMP_INTERVAL, [state] { level_pump(state); });
}

}  // namespace vorla
