/*
 * Turns a stream of key events into Pressed and Released, and decides whether each event reaches
 * the focused application. on_event handles a switched-off tap and the program's own keystrokes
 * first, then takes the Fn+Space path or the single-modifier path. Both paths emit through report,
 * which remembers the last state told. Events must come in order, since that state carries over
 * from one to the next.
 */
#include "platform/hotkey_matcher.h"

namespace vorla {
namespace {

// The left and right keys share a flag, so key_code tells the side and flag tells down from up.
struct ModifierKey {
  Hotkey hotkey;
  std::uint16_t key_code;
  std::uint64_t flag;
};

// Hotkeys that are a single modifier key, seen through flags-changed events only.
// Right Alt is the key that macOS calls Right Option.
constexpr ModifierKey kModifierKeys[] = {
    {Hotkey::Fn, key_code::kFunction, event_flag::kSecondaryFn},
    {Hotkey::RightOption, key_code::kRightOption, event_flag::kAlternate},
    {Hotkey::RightCommand, key_code::kRightCommand, event_flag::kCommand},
    {Hotkey::RightControl, key_code::kRightControl, event_flag::kControl},
    {Hotkey::RightAlt, key_code::kRightOption, event_flag::kAlternate},
};

const ModifierKey* modifier_key_of(Hotkey hotkey) {
  for (const auto& key : kModifierKeys) {
    if (key.hotkey == hotkey)
      return &key;
  }
  return nullptr;
}

bool fn_held(std::uint64_t flags) {
  return (flags & event_flag::kSecondaryFn) != 0;
}

}  // namespace

TapOutcome HotkeyMatcher::on_event(const KeyEvent& event, Hotkey hotkey) {
  if (event.kind == KeyEventKind::TapDisabledByTimeout ||
      event.kind == KeyEventKind::TapDisabledByUserInput)
    return TapOutcome::reenable();
  if (event.user_data == SYNTHETIC_EVENT_MARKER)
    return {};

  if (hotkey == Hotkey::FnSpace)
    return match_fn_space(event);

  const ModifierKey* key = modifier_key_of(hotkey);
  if (key == nullptr || event.kind != KeyEventKind::FlagsChanged || event.key_code != key->key_code)
    return {};
  // The same kind of event comes for press and release: for RightOption, key code 61 with flags
  // 0x80000 is down, with flags 0 it is up. The modifier itself is never withheld from the
  // application.
  return report((event.flags & key->flag) != 0, TapVerdict::Pass);
}

TapOutcome HotkeyMatcher::match_fn_space(const KeyEvent& event) {
  if (event.key_code == key_code::kSpace) {
    // Once a hold has begun, Space is taken even without Fn, so its auto-repeat types no spaces.
    if (event.kind == KeyEventKind::KeyDown && (fn_held(event.flags) || fn_space_active_)) {
      fn_space_active_ = true;
      return report(true, TapVerdict::Drop);
    }
    // Only a Space whose down was taken has its up taken, so the application does not see half a
    // keystroke.
    if (event.kind == KeyEventKind::KeyUp && fn_space_active_) {
      fn_space_active_ = false;
      return report(false, TapVerdict::Drop);
    }
    return {};
  }
  // Letting go of Fn ends the hotkey at once, even while Space is still down.
  if (event.kind == KeyEventKind::FlagsChanged && !fn_held(event.flags))
    return report(false, TapVerdict::Pass);
  return {};
}

TapOutcome HotkeyMatcher::report(bool down, TapVerdict verdict) {
  std::optional<HotkeyEvent> event;
  // Three downs in a row give one Pressed, yet the verdict is returned for each of them.
  if (down != reported_down_) {
    reported_down_ = down;
    event = down ? HotkeyEvent::Pressed : HotkeyEvent::Released;
  }
  return {verdict, event, false};
}

}  // namespace vorla
