/*
 * Creates the updater's logger on the first call and reuses it afterwards.
 */
#include "app/updater/updater_log.h"

#include "core/util/log.h"

namespace vorla {

spdlog::logger& updater_log() {
  static const auto log = logger("vorla_lib::updater");
  return *log;
}

}  // namespace vorla
