#pragma once

#include <optional>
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

// The settings text: "fn_space", "fn", "right_option", ...
std::string_view hotkey_id(Hotkey hotkey);
std::optional<Hotkey> parse_hotkey(std::string_view id);

// What the window shows for the key: "Fn + mellomrom", "Høyre Option", ...
std::string_view hotkey_label(Hotkey hotkey);

}  // namespace vorla
