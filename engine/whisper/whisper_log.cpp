#include "engine/whisper/whisper_log.h"

#include <ggml.h>
#include <whisper.h>

#include <mutex>
#include <string>
#include <string_view>

#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger whisper_log{"vorla_engine::whisper"};
constinit TargetLogger ggml_log{"vorla_engine::ggml"};

// Messages below it from this thread are dropped, with the pieces that continue them.
thread_local ggml_log_level lowest_level = GGML_LOG_LEVEL_NONE;
thread_local bool dropping = false;
// Messages below it from this thread are logged at debug level.
thread_local ggml_log_level lowest_own_level = GGML_LOG_LEVEL_NONE;

spdlog::level::level_enum to_spdlog_level(ggml_log_level level) {
  if (level < lowest_own_level)
    return spdlog::level::debug;
  switch (level) {
    case GGML_LOG_LEVEL_DEBUG:
      return spdlog::level::debug;
    case GGML_LOG_LEVEL_WARN:
      return spdlog::level::warn;
    case GGML_LOG_LEVEL_ERROR:
      return spdlog::level::err;
    default:
      return spdlog::level::info;
  }
}

// The libraries write a message in pieces (a piece at level CONT continues the one before)
// and end lines with '\n'; each finished line becomes one log record.
void forward(ggml_log_level level, const char* text, void* user_data) {
  const auto& log = *static_cast<const TargetLogger*>(user_data);
  thread_local std::string pending;
  thread_local spdlog::level::level_enum pending_level = spdlog::level::info;
  const auto flush = [&] {
    if (!pending.empty())
      log->log(pending_level, pending);
    pending.clear();
  };

  if (level != GGML_LOG_LEVEL_CONT) {
    flush();
    pending_level = to_spdlog_level(level);
    dropping = level < lowest_level;
  }
  if (dropping)
    return;
  for (std::string_view rest = text ? text : ""; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    pending += rest.substr(0, end);
    if (end == std::string_view::npos)
      break;
    flush();
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

void install_whisper_log_bridge() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    // whisper_log_set also points ggml at its callback; ggml's own call comes second.
    whisper_log_set(forward, &whisper_log);
    ggml_log_set(forward, &ggml_log);
  });
}

WhisperLogThreshold::WhisperLogThreshold(ggml_log_level lowest, ggml_log_level own_level_from)
    : lowest_before_(lowest_level), own_level_from_before_(lowest_own_level) {
  lowest_level = lowest;
  lowest_own_level = own_level_from;
}

WhisperLogThreshold::~WhisperLogThreshold() {
  lowest_level = lowest_before_;
  lowest_own_level = own_level_from_before_;
}

}  // namespace vorla
