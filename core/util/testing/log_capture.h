#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vorla::testing {

class CapturedLines;

// Collects every log line at info level and above while it lives, from any thread, then
// points logging back at standard error. Keeps spdlog's and fmt's headers out of the
// test, so that it can sit beside X11's.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every line so far, each ending in a newline.
  std::string text() const;
  // Whether some line so far holds `text`.
  bool contains(std::string_view text) const;

 private:
  std::shared_ptr<CapturedLines> lines_;
};

}  // namespace vorla::testing
