#include "app/updater/install_claim.h"

#include "app/state/refresh_tray.h"
#include "app/state/status_control.h"
#include "core/util/refusal.h"

namespace vorla {

Result<InstallClaim> InstallClaim::take(std::shared_ptr<AppState> state) {
  enum class Outcome { Taken, Busy, Installing };
  bool was_paused = false;
  // The flag is set under the status lock, where a dictation's start looks at both.
  const Outcome outcome = state->status.update([&](const Status& current) {
    if (!is_idle_or_paused(current))
      return Outcome::Busy;
    was_paused = std::holds_alternative<status::Paused>(current);
    if (state->updating.exchange(true))
      return Outcome::Installing;
    return Outcome::Taken;
  });
  switch (outcome) {
    case Outcome::Busy:
      return refuse(RefusalKind::Busy, std::string(UPDATE_BUSY_TEXT));
    case Outcome::Installing:
      return refuse(RefusalKind::UpdateRunning, "En oppdatering installeres allerede.");
    case Outcome::Taken:
      break;
  }
  return InstallClaim(std::move(state), was_paused);
}

InstallClaim::~InstallClaim() {
  if (!state_)
    return;
  state_->updating.store(false);
  if (!was_paused_)
    set_paused(state_, false);
  // Shown again whether or not the pause changed.
  if (auto tray = state_->tray.get())
    refresh_tray(*tray, current_status(*state_), false);
}

}  // namespace vorla
