#pragma once

#include <memory>

#include "app/state/app_state.h"
#include "app/updater/updates.h"
#include "core/util/error.h"

namespace vorla {

// Installs the pending update and restarts the program into it. Refuses while the state is
// not ready, while a dictation or a setup is under way, while another install runs, and
// when nothing is pending. Dictation is paused for the whole install; the tray shows the
// download. A failed download or signature leaves everything as it was; a failed install
// puts the status in error. On success the shell is asked to restart and the call returns.
// Blocks the calling thread for the whole download.
Result<void> install_update(const std::shared_ptr<AppState>& state,
                            const std::shared_ptr<Updates>& updates);

}  // namespace vorla
