#pragma once

#include <memory>

#include "app/state/app_state.h"
#include "core/util/error.h"

namespace vorla {

// Saves a new settings record: writes the file, replaces the record, switches a running
// listener to a new hotkey, and runs setup again when the model, the processor choice or
// the formatter changed. When the file cannot be written nothing changes.
Result<void> apply_settings(const std::shared_ptr<AppState>& state, const Settings& settings);

}  // namespace vorla
