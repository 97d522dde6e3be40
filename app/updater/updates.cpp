/*
 * Takes a snapshot of the update store and renders it as JSON.
 */
#include "app/updater/updates.h"

#include <fmt/format.h>

#include "core/util/json_text.h"

namespace vorla {

std::string update_state_to_json(const UpdateState& state) {
  // Doubled braces print as single ones: version 1.1.0 with nothing pending gives
  // {"current":"1.1.0","available":null}.
  return fmt::format(R"({{"current":{},"available":{}}})", to_json_string(state.current),
                     state.available ? to_json_string(*state.available) : "null");
}

UpdateState Updates::state() const {
  // One copy serves both the test and the version, so a concurrent replacement cannot come between
  // them.
  const auto pending = pending_.get();
  return UpdateState{
      .current = current_version_,
      .available = pending ? std::optional(pending->version.text()) : std::nullopt,
  };
}

}  // namespace vorla
