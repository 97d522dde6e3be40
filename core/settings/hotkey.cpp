/*
 * Looks up hotkey ids and labels in two tables and lists the hotkeys to offer in a third. The id
 * table serves both directions; labels are only looked up by value. A hotkey without a row gets an
 * empty text, so a new one needs a row in both tables.
 */
#include "core/settings/hotkey.h"

#include "core/settings/enum_text.h"

namespace vorla {
namespace {

constexpr EnumText<Hotkey> kHotkeyIds[] = {
    {Hotkey::FnSpace, "fn_space"},           {Hotkey::Fn, "fn"},
    {Hotkey::RightOption, "right_option"},   {Hotkey::RightCommand, "right_command"},
    {Hotkey::RightControl, "right_control"}, {Hotkey::RightAlt, "right_alt"},
};

constexpr EnumText<Hotkey> kHotkeyLabels[] = {
    {Hotkey::FnSpace, "Fn + mellomrom"},   {Hotkey::Fn, "Fn"},
    {Hotkey::RightOption, "Høyre Option"}, {Hotkey::RightCommand, "Høyre Command"},
    {Hotkey::RightControl, "Høyre Ctrl"},  {Hotkey::RightAlt, "Høyre Alt"},
};

// A hotkey can be known without being offered: right_alt parses but is not listed, and
// right_control is left out on Apple platforms.
constexpr Hotkey kOfferedHotkeys[] = {
    Hotkey::FnSpace,      Hotkey::Fn, Hotkey::RightOption, Hotkey::RightCommand,
#ifndef __APPLE__
    Hotkey::RightControl,
#endif
};

}  // namespace

std::span<const Hotkey> offered_hotkeys() {
  return kOfferedHotkeys;
}

std::string_view hotkey_id(Hotkey hotkey) {
  return text_of<Hotkey>(kHotkeyIds, hotkey);
}

std::optional<Hotkey> parse_hotkey(std::string_view id) {
  return value_of<Hotkey>(kHotkeyIds, id);
}

std::string_view hotkey_label(Hotkey hotkey) {
  return text_of<Hotkey>(kHotkeyLabels, hotkey);
}

}  // namespace vorla
