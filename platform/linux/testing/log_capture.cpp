#include "platform/linux/testing/log_capture.h"

#include "core/util/log.h"

namespace vorla::testing {

LogCapture::LogCapture() : lines_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
  configure_logging(*parse_log_filter("info"), lines_);
}

bool LogCapture::contains(std::string_view text) const {
  for (const auto& line : lines_->last_formatted()) {
    if (line.find(text) != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace vorla::testing
