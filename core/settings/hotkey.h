#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vorla {

// The key, or key combination, held down to dictate.
enum class Hotkey {
  FnSpace,
  Fn,
  RightOption,
  RightCommand,
  RightControl,
  RightAlt,
};

// The hotkeys the window offers, in its order. A PC keyboard has no Fn key that reaches the
// system and no Option or Command keys, but every one has a right Control: Linux offers it
// too. Right Alt is never offered.
std::span<const Hotkey> offered_hotkeys();

// The hotkey of a new settings record, and of a stored one the window does not offer: on
// Linux right Control, which every PC keyboard can send; elsewhere Fn + Space.
#ifdef __APPLE__
inline constexpr Hotkey DEFAULT_HOTKEY = Hotkey::FnSpace;
#else
inline constexpr Hotkey DEFAULT_HOTKEY = Hotkey::RightControl;
#endif

// The settings text: "fn_space", "fn", "right_option", ...
std::string_view hotkey_id(Hotkey hotkey);
std::optional<Hotkey> parse_hotkey(std::string_view id);

// What the window shows for the key: "Fn + mellomrom", "Høyre Option", ...
std::string_view hotkey_label(Hotkey hotkey);

}  // namespace vorla
