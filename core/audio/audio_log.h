#pragma once

#include "core/util/log.h"

namespace vorla {

// The log of the audio capture and conversion code.
inline constinit TargetLogger audio_log{"vorla_core::audio"};

}  // namespace vorla
