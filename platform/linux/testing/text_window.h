#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "core/util/child_process.h"
#include "core/util/error.h"
#include "platform/linux/testing/fake_keyboard.h"

namespace vorla::testing {

// A real text window: an xterm, focused, in which Ctrl+V pastes the clipboard and every
// byte typed or pasted is written to a file that the test reads back.
class TextWindow {
 public:
  // Opens the window in `folder` and types a probe key through `keyboard` to know that
  // it is ready and has the focus.
  static Result<TextWindow> open(FakeKeyboard& keyboard, const std::filesystem::path& folder);

  TextWindow(TextWindow&& other) noexcept = default;
  TextWindow& operator=(TextWindow&&) = delete;
  ~TextWindow();

  // What has reached the window since it was ready.
  std::string text() const;
  // Waits until the window holds `expected`, or (in real time) `timeout` has passed;
  // returns what it holds then.
  std::string wait_for_text(std::string_view expected,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  TextWindow(ChildProcess terminal, std::filesystem::path record)
      : terminal_(std::move(terminal)), record_(std::move(record)) {}

  ChildProcess terminal_;
  std::filesystem::path record_;
  std::size_t skipped_ = 0;  // the probe
};

}  // namespace vorla::testing
