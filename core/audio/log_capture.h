#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/util/log.h"

namespace vorla {

// Collects every log line at info level and above while it lives, then logs to standard
// error again.
class LogCapture {
 public:
  LogCapture() {
    configure_logging(*parse_log_filter("info"),
                      std::make_shared<spdlog::sinks::ostream_sink_mt>(lines_));
  }
  ~LogCapture() {
    configure_logging(*parse_log_filter("info"), std::make_shared<spdlog::sinks::stderr_sink_mt>());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const { return lines_.str(); }

 private:
  std::ostringstream lines_;
};

}  // namespace vorla
