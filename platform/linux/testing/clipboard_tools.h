#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/util/error.h"

namespace vorla {
class X11Connection;
}

namespace vorla::testing {

// Gives `bytes` of type `mime` to the display's clipboard through xclip, which serves them
// until another program takes the clipboard; returns once xclip owns it.
Result<void> put_on_clipboard_with_xclip(const std::string& display_name, std::string_view bytes,
                                         std::string_view mime = "UTF8_STRING");

// The clipboard's text as xclip reads it.
Result<std::string> clipboard_text_via_xclip(const std::string& display_name);

// A clipboard owner that never answers a request.
class SilentClipboardOwner {
 public:
  static Result<SilentClipboardOwner> claim(const std::string& display_name);
  SilentClipboardOwner(SilentClipboardOwner&&) noexcept;
  ~SilentClipboardOwner();

  // Blocks until someone asks for the clipboard's contents.
  void wait_for_request();

 private:
  explicit SilentClipboardOwner(std::unique_ptr<X11Connection> x);
  std::unique_ptr<X11Connection> x_;
};

}  // namespace vorla::testing
