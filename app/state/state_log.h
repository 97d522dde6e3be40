#pragma once

#include <spdlog/logger.h>

namespace vorla {

// The log of the application state, its setup and its dictations ("vorla_lib::state").
spdlog::logger& state_log();

}  // namespace vorla
