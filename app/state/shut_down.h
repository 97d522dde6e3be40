#pragma once

#include "app/state/app_state.h"

namespace vorla {

// The state's part of an orderly end, once the event loop has stopped: drops the language
// model's formatter and stops its server, and waits until the server has gone.
void shut_down(AppState& state);

}  // namespace vorla
