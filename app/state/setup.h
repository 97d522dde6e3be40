#pragma once

#include <chrono>
#include <memory>

#include "app/state/app_state.h"

namespace vorla {

// How long a language model that failed to start stays on screen before idle.
inline constexpr std::chrono::seconds LANGUAGE_MODEL_ERROR_PAUSE{4};

// Starts a setup run on the runner "vorla-setup" unless one is already running; never
// blocks. The run fetches and loads the speech model, then the language model if the
// settings ask for it, and ends in idle or an error status.
void start_setup(const std::shared_ptr<AppState>& state);

// The body of one setup run.
void run_setup(const std::shared_ptr<AppState>& state);

}  // namespace vorla
