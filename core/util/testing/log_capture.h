#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/util/log.h"

namespace vorla::testing {

// Collects every log line at info level and above while it lives, then points logging
// back at standard error.
class LogCapture {
 public:
  LogCapture() {
    configure_logging(LogFilter{}, std::make_shared<spdlog::sinks::ostream_sink_mt>(lines_));
  }
  ~LogCapture() {
    configure_logging(LogFilter{}, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const { return lines_.str(); }

 private:
  std::ostringstream lines_;
};

}  // namespace vorla::testing
