/*
 * Takes a pending release through to the restart: claim, pause, download, a second look at the
 * status, shutdown, install, restart. The claim is passed by value into download_and_install, so
 * each early return there destroys it, which clears the updating flag and lifts a pause the
 * install made. Only a successful install keeps it. Errors are returned as values, and a failed
 * install also sets the error status.
 */
#include "app/updater/update_install.h"

#include <fmt/format.h>

#include "app/state/refresh_tray.h"
#include "app/state/shut_down.h"
#include "app/state/status_control.h"
#include "app/updater/install_claim.h"
#include "app/updater/update_check.h"
#include "app/updater/updater_log.h"
#include "core/update/download_progress.h"
#include "core/update/folder_swap.h"
#include "core/util/refusal.h"

namespace vorla {
namespace {

void show_tray_download_text(const AppState& state, const std::string& text) {
  if (auto tray = state.tray.get())
    show_tray_message(*tray, text);
}

// A failed install normally left the old program in place; rarely, it could not be put
// back, and a restart would find nothing to start.
std::string install_failure_text(const Error& error) {
  if (const auto* gone = error.typed_cause<ProgramFolderGone>())
    return fmt::format(
        "Oppdateringen feilet, og den gamle versjonen kunne ikke legges tilbake. Den ligger "
        "nå i {}.",
        gone->old_copy.string());
  return "Oppdateringen feilet. Start Vorla på nytt.";
}

UpdateResult<VerifiedPackage> download_with_progress(AppState& state, Updates& updates,
                                                     const UpdateRelease& release) {
  DownloadProgress progress;
  return updates.facility().download(release, [&](std::uint64_t received, std::uint64_t total) {
    // A chunk without a report brings nothing new to show; without this filter each chunk would
    // send an event and rewrite the tray.
    const auto report = progress.on_chunk(received, total);
    if (!report)
      return;
    state.shell->emit_event("update-progress", fmt::format("{}", report->progress));
    show_tray_download_text(state, report->tray_text);
  });
}

// Steps after the install's claim was taken and a pending update was found.
Result<void> download_and_install(const std::shared_ptr<AppState>& state, Updates& updates,
                                  const UpdateRelease& release, InstallClaim claim) {
  // Pausing comes after the claim has noted the earlier status, so its end can tell this pause
  // from the user's.
  set_paused(state, true);
  show_tray_download_text(*state, "Laster ned oppdatering");

  auto package = download_with_progress(*state, updates, release);
  if (!package)
    return std::unexpected(std::move(package.error().error));
  // The status may have changed during the download. If it is now Recording, for example, the
  // install gives up here and the release stays pending.
  if (!is_idle_or_paused(current_status(*state)))
    return refuse(RefusalKind::Busy, std::string(UPDATE_BUSY_TEXT));

  // With an unknown size the download reports only 0, so the final 1 is sent here.
  state->shell->emit_event("update-progress", "1");
  shut_down(*state);
  if (auto installed = updates.facility().install(*package); !installed) {
    // Set before the return destroys the claim, whose end then refreshes the tray from this
    // status.
    set_error(state, install_failure_text(installed.error().error));
    return std::unexpected(std::move(installed.error().error));
  }

  // The flag and the pause must outlast this call so that no dictation starts before the restart.
  claim.keep();
  updates.clear_pending();
  if (auto tray = state->tray.get())
    set_update_item(*tray, std::nullopt);
  state->shell->emit_event("update", update_state_to_json(updates.state()));
  updater_log->info("installed {}, restarting", release.version.text());
  state->shell->restart();
  return {};
}

}  // namespace

Result<void> install_update(const std::shared_ptr<AppState>& state,
                            const std::shared_ptr<Updates>& updates) {
  if (!state)
    return refuse(RefusalKind::NotReady, "Vorla er ikke klar.");
  if (!updates)
    return std::unexpected(updates_not_registered());
  // A local object, so a check that replaces the pending release during the download does not
  // change what is installed.
  std::optional<UpdateRelease> release = updates->pending();
  if (!release)
    return refuse(RefusalKind::NoUpdate, "Ingen oppdatering er klar.");
  InstallClaim claim = VORLA_TRY(InstallClaim::take(state));
  return download_and_install(state, *updates, *release, std::move(claim));
}

}  // namespace vorla
