#pragma once

#include <memory>

#include "app/state/app_state.h"

namespace vorla {

// Makes sure the state knows how fast this machine transcribes: measures it with the setup
// services when no measurement was kept or what it depended on has changed, keeps the new
// one and sends it to the windows ("speed_estimates"). On a first start it then adapts the
// speech settings to the machine (see first_speech_choice) and sends them ("settings").
// Runs on the setup thread, before the speech model is chosen; a failed measurement is
// logged and leaves the settings as they are.
void ensure_machine_speed(const std::shared_ptr<AppState>& state);

}  // namespace vorla
