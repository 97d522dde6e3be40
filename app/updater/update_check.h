#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "app/state/app_state.h"
#include "app/updater/updates.h"
#include "core/update/update_error.h"
#include "core/util/refusal.h"

namespace vorla {

inline constexpr std::string_view UPDATES_NOT_REGISTERED =
    "Oppdateringstilstanden er ikke registrert.";
inline constexpr std::chrono::seconds FIRST_UPDATE_CHECK_DELAY{10};
inline constexpr std::chrono::seconds UPDATE_CHECK_INTERVAL{21'600};

// Looks for a newer version. One that is found becomes the pending update and, once the
// application state is there, is named on the tray's update item and the windows hear the
// update state. Returns the update state.
UpdateResult<UpdateState> check_for_update(Updates& updates, const AppState* state);

// What the window is told of a failed check: the configuration is at fault, or the user
// should check the network.
Refusal check_failure_refusal(const UpdateError& failure);

// The failure for a call that finds no update store; logs that it is missing.
Error updates_not_registered();

// Looks for updates on the state's updates runner FIRST_UPDATE_CHECK_DELAY after it is called,
// then every UPDATE_CHECK_INTERVAL for as long as `updates` lives, and logs what each look found.
void start_update_checks(const std::shared_ptr<Updates>& updates, std::shared_ptr<AppState> state);

}  // namespace vorla
