#pragma once

#include <memory>

#include "app/state/app_state.h"
#include "app/updater/updates.h"
#include "core/util/worker_threads.h"

namespace vorla {

// The tray's update item: installs the pending update on a thread of `workers`, or, with
// none pending, shows the main window on its settings page, where the window looks for one.
void on_update_item(const std::shared_ptr<AppState>& state, const std::shared_ptr<Updates>& updates,
                    WorkerThreads& workers);

}  // namespace vorla
