/*
 * Moves the parts into the shared state. Fields are initialised in the order the class declares
 * them, so `clock_owner` must precede `clock`, and `paths` the three stores.
 */
#include "app/state/app_state.h"

namespace vorla {

AppState::AppState(AppStateParts parts)
    : shell(std::move(parts.shell)),
      audio(std::move(parts.audio)),
      paths(std::move(parts.paths)),
      setup_services(std::move(parts.setup_services)),
      desktop(std::move(parts.desktop)),
      clock_owner(std::move(parts.clock)),
      clock(*clock_owner),
      runners(std::move(parts.runners)),
      settings(paths.settings_file),
      records(paths.history_file, paths.stats_file, clock),
      speed(paths.speed_file) {}

}  // namespace vorla
