/*
 * Turns X keycodes into the macOS key model. load_keymap or assign gives a keycode its role;
 * translate looks the role up, records modifiers in held_modifiers_ and attaches the flags of
 * those still down. Roles must be in place before the first translate, since a keycode without one
 * comes out as kOther and sets no flag.
 */
#include "platform/linux/x11_key_model.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vorla {
namespace {

struct KeysymRole {
  unsigned long keysym;
  KeyRole role;
};

// The right Alt key types Alt_R on some layouts and AltGr (ISO_Level3_Shift) on others,
// Norwegian among them; either way it is the key macOS calls Right Option.
constexpr KeysymRole kKeysymRoles[] = {
    {XK_space, {key_code::kSpace, 0}},
    {kFnKeysym, {key_code::kFunction, event_flag::kSecondaryFn}},
    {XK_Alt_R, {key_code::kRightOption, event_flag::kAlternate}},
    {XK_ISO_Level3_Shift, {key_code::kRightOption, event_flag::kAlternate}},
    {XK_Alt_L, {key_code::kLeftOption, event_flag::kAlternate}},
    {XK_Super_R, {key_code::kRightCommand, event_flag::kCommand}},
    {XK_Super_L, {key_code::kLeftCommand, event_flag::kCommand}},
    {XK_Control_R, {key_code::kRightControl, event_flag::kControl}},
    {XK_Control_L, {key_code::kLeftControl, event_flag::kControl}},
    {XK_Shift_R, {key_code::kRightShift, event_flag::kShift}},
    {XK_Shift_L, {key_code::kLeftShift, event_flag::kShift}},
};

}  // namespace

std::optional<KeyRole> role_of_keysym(unsigned long keysym) {
  for (const auto& entry : kKeysymRoles) {
    if (entry.keysym == keysym)
      return entry.role;
  }
  return std::nullopt;
}

void X11KeyTranslator::load_keymap(XDisplay* display) {
  int min_keycode = 0;
  int max_keycode = 0;
  XDisplayKeycodes(display, &min_keycode, &max_keycode);
  int keysyms_per_keycode = 0;
  KeySym* keysyms = XGetKeyboardMapping(display, static_cast<KeyCode>(min_keycode),
                                        max_keycode - min_keycode + 1, &keysyms_per_keycode);
  // Cleared before the null check, so a failed read leaves no stale roles. held_modifiers_ is
  // kept: a modifier held through a keymap change still counts, with the flag of its new role.
  roles_.fill(KeyRole{});
  if (keysyms == nullptr)
    return;
  for (int keycode = min_keycode; keycode <= max_keycode; ++keycode) {
    // Each keycode has a row of keysyms_per_keycode entries that begins with its first level: with
    // a minimum of 8 and 7 per row, keycode 65 starts at (65 - 8) * 7 = 399.
    const KeySym first = keysyms[(keycode - min_keycode) * keysyms_per_keycode];
    if (auto role = role_of_keysym(first))
      assign(static_cast<unsigned>(keycode), *role);
  }
  XFree(keysyms);
}

void X11KeyTranslator::assign(unsigned keycode, KeyRole role) {
  if (keycode < kKeycodes)
    roles_[keycode] = role;
}

KeyEvent X11KeyTranslator::translate(unsigned keycode, bool press) {
  const KeyRole role = keycode < kKeycodes ? roles_[keycode] : KeyRole{};
  if (role.flag == 0) {
    return {press ? KeyEventKind::KeyDown : KeyEventKind::KeyUp, role.key_code, flags()};
  }
  // Before flags(), so a press carries its own flag and a release no longer does.
  held_modifiers_.set(keycode, press);
  return {KeyEventKind::FlagsChanged, role.key_code, flags()};
}

// Computed from the keys rather than kept as one mask, so releasing one of two Alt keys leaves
// kAlternate set.
std::uint64_t X11KeyTranslator::flags() const {
  std::uint64_t flags = 0;
  for (std::size_t keycode = 0; keycode < kKeycodes; ++keycode) {
    if (held_modifiers_.test(keycode))
      flags |= roles_[keycode].flag;
  }
  return flags;
}

}  // namespace vorla
