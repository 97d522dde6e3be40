#pragma once

#include "core/util/log.h"

namespace vorla {

// The log of the application state, its setup and its dictations.
inline constinit TargetLogger state_log{"vorla_lib::state"};

}  // namespace vorla
