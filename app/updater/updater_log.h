#pragma once

#include <spdlog/logger.h>

namespace vorla {

// The updater's log ("vorla_lib::updater").
spdlog::logger& updater_log();

}  // namespace vorla
