#pragma once

#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <string_view>

namespace vorla::testing {

// Sends every log line at info and above to a buffer that a test may read while other
// threads log. Usable beside X11 headers, unlike core/util/log.h.
class LogCapture {
 public:
  LogCapture();
  // Logging goes back to standard error.
  ~LogCapture();

  // Whether some line holds `text`.
  bool contains(std::string_view text) const;

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> lines_;
};

}  // namespace vorla::testing
