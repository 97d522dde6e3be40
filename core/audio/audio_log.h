#pragma once

#include <spdlog/logger.h>

#include <memory>

#include "core/util/log.h"

namespace vorla {

// The logger of the audio capture and conversion code.
inline spdlog::logger& audio_log() {
  static const std::shared_ptr<spdlog::logger> log = logger("vorla_core::audio");
  return *log;
}

}  // namespace vorla
