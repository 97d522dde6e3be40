/*
 * Obtains its logger on the first call and keeps it for later ones.
 */
#include "app/state/state_log.h"

#include "core/util/log.h"

namespace vorla {

spdlog::logger& state_log() {
  static const auto log = logger("vorla_lib::state");
  return *log;
}

}  // namespace vorla
