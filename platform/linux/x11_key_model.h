#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

#include "platform/key_event.h"

// Xlib's Display. This header stays free of Xlib's macros, which break other headers.
struct _XDisplay;

namespace vorla {

using XDisplay = ::_XDisplay;

// XF86XK_Fn, which <X11/XF86keysym.h> defines through a macro it then takes away.
inline constexpr unsigned long kFnKeysym = 0x100811D0;

// What an X key is in the macOS key model: its virtual key code, and the modifier flag
// it holds while down (0 for keys that are not modifiers).
struct KeyRole {
  std::uint16_t key_code = key_code::kOther;
  std::uint64_t flag = 0;

  bool operator==(const KeyRole&) const = default;
};

// The role of the key that types the X KeySym `keysym` at its first level; empty for keys the
// hotkeys never look at.
std::optional<KeyRole> role_of_keysym(unsigned long keysym);

// Turns X key presses and releases into key events: modifiers become flags-changed events
// carrying the flags of every modifier held, other keys become key downs and ups.
class X11KeyTranslator {
 public:
  static constexpr std::size_t kKeycodes = 256;

  // Reads the roles from the display's keyboard map; call again when the map changes.
  void load_keymap(XDisplay* display);
  void assign(unsigned keycode, KeyRole role);

  KeyEvent translate(unsigned keycode, bool press);
  std::uint64_t flags() const;

 private:
  std::array<KeyRole, kKeycodes> roles_{};
  std::bitset<kKeycodes> held_modifiers_;
};

}  // namespace vorla
