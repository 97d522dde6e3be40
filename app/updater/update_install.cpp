#include "app/updater/update_install.h"

#include <fmt/format.h>

#include "app/state/refresh_tray.h"
#include "app/state/shut_down.h"
#include "app/state/status_control.h"
#include "app/updater/update_check.h"
#include "app/updater/updater_log.h"
#include "core/update/download_progress.h"
#include "core/util/refusal.h"

namespace vorla {
namespace {

constexpr std::string_view kBusy = "Vorla er opptatt. Prøv igjen når statusen er «Klar».";

bool is_idle_or_paused(const Status& status) {
  return std::holds_alternative<status::Idle>(status) ||
         std::holds_alternative<status::Paused>(status);
}

void show_tray_download_text(const AppState& state, const std::string& text) {
  if (auto tray = state.tray.get())
    show_tray_message(*tray, text);
}

// Everything an install changed on the way in, undone when it ends without a restart:
// the flag is cleared and the tray shows the status again; the pause is lifted unless the
// user had paused before.
class InstallUndo {
 public:
  InstallUndo(std::shared_ptr<AppState> state, bool was_paused)
      : state_(std::move(state)), was_paused_(was_paused) {}
  InstallUndo(const InstallUndo&) = delete;
  InstallUndo& operator=(const InstallUndo&) = delete;

  void resume() const {
    if (!was_paused_)
      set_paused(state_, false);
  }

  void finish() const {
    state_->updating.store(false);
    if (auto tray = state_->tray.get())
      refresh_tray(*tray, current_status(*state_), false);
  }

 private:
  std::shared_ptr<AppState> state_;
  bool was_paused_;
};

UpdateResult<VerifiedPackage> download_with_progress(AppState& state, Updates& updates,
                                                     const UpdateRelease& release) {
  DownloadProgress progress;
  return updates.facility().download(release, [&](std::uint64_t received, std::uint64_t total) {
    const auto report = progress.on_chunk(received, total);
    if (!report)
      return;
    state.shell->emit_event("update-progress", fmt::format("{}", report->progress));
    show_tray_download_text(state, report->tray_text);
  });
}

// Steps after the flag is set and a pending update was taken.
Result<void> download_and_install(const std::shared_ptr<AppState>& state, Updates& updates,
                                  const UpdateRelease& release) {
  const InstallUndo undo(state, std::holds_alternative<status::Paused>(current_status(*state)));
  set_paused(state, true);
  show_tray_download_text(*state, "Laster ned oppdatering");

  auto package = download_with_progress(*state, updates, release);
  if (!package) {
    undo.resume();
    undo.finish();
    return std::unexpected(std::move(package.error().error));
  }
  if (!is_idle_or_paused(current_status(*state))) {
    undo.resume();
    undo.finish();
    return refuse(RefusalKind::Busy, std::string(kBusy));
  }

  state->shell->emit_event("update-progress", "1");
  shut_down(*state);
  if (auto installed = updates.facility().install(*package); !installed) {
    set_error(state, "Oppdateringen feilet. Start Vorla på nytt.");
    undo.finish();
    return std::unexpected(std::move(installed.error().error));
  }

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
  if (!is_idle_or_paused(current_status(*state)))
    return refuse(RefusalKind::Busy, std::string(kBusy));
  if (state->updating.exchange(true))
    return refuse(RefusalKind::UpdateRunning, "En oppdatering installeres allerede.");
  std::optional<UpdateRelease> release;
  if (updates)
    release = updates->pending();
  if (!release) {
    state->updating.store(false);
    if (!updates)
      return std::unexpected(updates_not_registered());
    return refuse(RefusalKind::NoUpdate, "Ingen oppdatering er klar.");
  }
  return download_and_install(state, *updates, *release);
}

}  // namespace vorla
