/*
 * Points the process's logging at a buffer in memory while the object lives.
 */
#include "platform/linux/testing/log_capture.h"

#include <spdlog/sinks/stdout_color_sinks.h>

#include "core/util/log.h"

namespace vorla::testing {

// The ring keeps the latest 256 lines, so contains() no longer finds a line that many newer ones
// have pushed out.
LogCapture::LogCapture() : lines_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
  configure_logging(*parse_log_filter("info"), lines_);
}

LogCapture::~LogCapture() {
  configure_logging(LogFilter{}, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
}

bool LogCapture::contains(std::string_view text) const {
  for (const auto& line : lines_->last_formatted()) {
    if (line.find(text) != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace vorla::testing
