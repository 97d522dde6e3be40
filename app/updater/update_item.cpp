/*
 * Chooses on the caller's thread between showing the window and installing, and leaves the
 * installation and the logging of its failure to a worker.
 */
#include "app/updater/update_item.h"

#include "app/updater/update_install.h"
#include "app/updater/updater_log.h"

namespace vorla {

void on_update_item(const std::shared_ptr<AppState>& state, const std::shared_ptr<Updates>& updates,
                    WorkerThreads& workers) {
  if (!updates->pending()) {
    state->shell->show_main_window();
    state->shell->emit_event("navigate", "\"general\"");
    return;
  }
  // Captures copies of both shared pointers, so the state and the store stay alive for the job
  // after this call returns.
  auto install = [state, updates] {
    if (auto installed = install_update(state, updates); !installed)
      updater_log->warn("update from the tray not installed: {}", installed.error().display());
  };
  if (auto started = workers.start(std::move(install)); !started)
    updater_log->error("could not start the update: {}", started.error().display());
}

}  // namespace vorla
