#include "app/state/status_control.h"

#include "app/state/overlay_placement.h"
#include "app/state/refresh_tray.h"
#include "app/state/state_log.h"
#include "app/state/status_json.h"

namespace vorla {
namespace {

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

void set_status(const std::shared_ptr<AppState>& state, Status status) {
  state->status.store(status);
  state->shell->emit_event("status", status_to_json(status));

  if (auto tray = state->tray.get())
    refresh_tray(*tray, status, state->updating.load());

  if (is_dictating(status)) {
    show_overlay_placed(*state->shell);
    return;
  }
  after(state, OVERLAY_HIDE_DELAY, [state] {
    if (!is_dictating(current_status(*state)))
      state->shell->hide_overlay();
  });
}

Status current_status(const AppState& state) {
  return state.status.get();
}

void set_error(const std::shared_ptr<AppState>& state, const std::string& message) {
  state_log->warn("{}", message);
  set_status(state, status::Error{message});
  after(state, ERROR_DISPLAY_TIME, [state] {
    const bool showing_error = std::holds_alternative<status::Error>(current_status(*state));
    if (showing_error && state->speech_engine.get())
      set_status(state, status::Idle{});
  });
}

void set_paused(const std::shared_ptr<AppState>& state, bool paused) {
  const Status status = current_status(*state);
  if (paused && std::holds_alternative<status::Idle>(status)) {
    set_status(state, status::Paused{});
  } else if (!paused && std::holds_alternative<status::Paused>(status)) {
    set_status(state, status::Idle{});
  }
}

void level_pump(const std::shared_ptr<AppState>& state) {
  if (!std::holds_alternative<status::Recording>(current_status(*state)))
    return;
  state->shell->emit_event("level", level_to_json(current_level(state->audio)));
  after(state, LEVEL_PUMP_INTERVAL, [state] { level_pump(state); });
}

}  // namespace vorla
