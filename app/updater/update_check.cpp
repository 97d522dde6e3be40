/*
 * Looks for a newer release, makes it pending and tells the tray and the windows. The background
 * checks use the same function and form a chain: each run checks, logs and then posts the next run
 * on the updates runner. Between runs the chain holds the store only weakly, so dropping the store
 * ends it. Failures come back as values, which check_failure_refusal turns into text for the user.
 */
#include "app/updater/update_check.h"

#include "app/state/refresh_tray.h"
#include "app/updater/updater_log.h"

namespace vorla {
namespace {

void check_in_background(const std::shared_ptr<Updates>& updates,
                         const std::shared_ptr<AppState>& state) {
  const auto checked = check_for_update(*updates, state.get());
  if (!checked) {
    const std::string text = checked.error().error.display();
    if (checked.error().kind == UpdateError::Kind::Configuration)
      updater_log->warn("update check failed, release pipeline may be broken: {}", text);
    else
      updater_log->debug("update check skipped: {}", text);
  } else if (checked->available) {
    updater_log->info("update available: {}", *checked->available);
  }
}

// The checks go on while the store lives and the updates runner runs, which in the
// program is until it quits.
void schedule_check(std::weak_ptr<Updates> updates, std::shared_ptr<AppState> state,
                    Clock::Duration delay) {
  TaskRunner& runner = *state->runners.updates;
  runner.post_after(delay, [updates, state] {
    const auto alive = updates.lock();
    if (!alive)
      return;
    check_in_background(alive, state);
    // Posted only after the check has returned, so two checks of one chain never overlap, and the
    // interval counts from the end of a check.
    schedule_check(updates, state, UPDATE_CHECK_INTERVAL);
  });
}

}  // namespace

UpdateResult<UpdateState> check_for_update(Updates& updates, const AppState* state) {
  auto newer = VORLA_TRY(updates.facility().find_newer());
  const bool found = newer.has_value();
  if (found)
    updates.replace_pending(std::move(*newer));
  // Read back from the store because a look that finds nothing leaves an earlier find pending, and
  // that one is still reported.
  UpdateState update_state = updates.state();
  if (state) {
    // The tray changes only on a find, while the windows get the state after each look that
    // succeeds.
    if (auto tray = state->tray.get(); tray && found)
      set_update_item(*tray, update_state.available);
    state->shell->emit_event("update", update_state_to_json(update_state));
  }
  return update_state;
}

Refusal check_failure_refusal(const UpdateError& failure) {
  if (failure.kind == UpdateError::Kind::Configuration)
    return {RefusalKind::UpdateMisconfigured,
            "Oppdateringstjenesten er feil konfigurert. Dette skyldes ikke nettverket ditt."};
  return {RefusalKind::UpdateUnreachable,
          "Fant ikke oppdateringer. Sjekk at du er på nett og prøv igjen."};
}

Error updates_not_registered() {
  updater_log->warn("the update store is not registered");
  return Error::carrying(
      Refusal{RefusalKind::UpdatesNotRegistered, std::string(UPDATES_NOT_REGISTERED)});
}

void start_update_checks(const std::shared_ptr<Updates>& updates, std::shared_ptr<AppState> state) {
  schedule_check(updates, std::move(state), FIRST_UPDATE_CHECK_DELAY);
}

}  // namespace vorla
