#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/util/error.h"

namespace vorla {
class X11Connection;
}

namespace vorla::testing {

// Presses and releases keys on an X display through XTest, as a user's keyboard would.
// Keys go by their X keysym names: "space", "Alt_R", "XF86Fn".
class FakeKeyboard {
 public:
  static Result<FakeKeyboard> open(const std::string& display_name);
  FakeKeyboard(FakeKeyboard&&) noexcept;
  ~FakeKeyboard();

  // Puts the keysym on a spare key when the keyboard map has none (Xvfb has no Fn key).
  Result<void> ensure_key(std::string_view keysym);
  // Gives key `keycode` these keysyms, one per level, in place of its own.
  Result<void> bind(unsigned keycode, std::initializer_list<std::string_view> keysyms);
  // The key that types the keysym; 0 if none does.
  unsigned keycode(std::string_view keysym);

  void press(std::string_view keysym) { send(keysym, true); }
  void release(std::string_view keysym) { send(keysym, false); }
  // Waits until the server has handled every key sent so far.
  void sync();

  X11Connection& connection() { return *x_; }

 private:
  explicit FakeKeyboard(std::unique_ptr<X11Connection> x);
  void send(std::string_view keysym, bool press);

  std::unique_ptr<X11Connection> x_;
};

}  // namespace vorla::testing
