#pragma once

#include "core/util/log.h"

namespace vorla {

// The updater's log.
inline constinit TargetLogger updater_log{"vorla_lib::updater"};

}  // namespace vorla
