/*
 * Points the program's logging at a sink that appends each formatted line to one string, and at a
 * fresh standard error sink once the capture ends. Logging threads and the reading test share that
 * string under the sink's mutex, so readers get a copy.
 */
#include "core/util/testing/log_capture.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>

#include "core/util/log.h"

namespace vorla::testing {

// A sink that keeps the formatted lines, readable while other threads log.
class CapturedLines final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  // base_sink calls this with mutex_ already held; locking it here again would deadlock.
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(message, formatted);
    text_.append(formatted.data(), formatted.size());
  }
  void flush_() override {}

 private:
  std::string text_;
};

LogCapture::LogCapture() : lines_(std::make_shared<CapturedLines>()) {
  configure_logging(LogFilter{}, lines_);
}

LogCapture::~LogCapture() {
  configure_logging(LogFilter{}, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
}

std::string LogCapture::text() const {
  return lines_->text();
}

bool LogCapture::contains(std::string_view text) const {
  return lines_->text().find(text) != std::string::npos;
}

}  // namespace vorla::testing
