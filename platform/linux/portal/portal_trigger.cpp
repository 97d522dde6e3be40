/*
 * Maps each hotkey to the key combination proposed to the desktop and to its Norwegian label. Both
 * come from one constant, so a changed combination is edited in one place.
 */
#include "platform/linux/portal/portal_trigger.h"

namespace vorla {
namespace {

// The views point at string literals, so they stay valid for the whole run.
struct Trigger {
  std::string_view trigger;
  std::string_view label;
};

constexpr Trigger CTRL_ALT_SPACE{"CTRL+ALT+space", "Ctrl+Alt+mellomrom"};
constexpr Trigger ALT_SHIFT_SPACE{"ALT+SHIFT+space", "Alt+Skift+mellomrom"};
constexpr Trigger LOGO_ALT_SPACE{"LOGO+ALT+space", "Super+Alt+mellomrom"};
constexpr Trigger CTRL_SHIFT_SPACE{"CTRL+SHIFT+space", "Ctrl+Skift+mellomrom"};

Trigger trigger_for(Hotkey hotkey) {
  switch (hotkey) {
    // PC keyboards keep Fn to themselves, so Fn alone is proposed as Fn + Space is.
    case Hotkey::FnSpace:
    case Hotkey::Fn:
      return CTRL_ALT_SPACE;
    case Hotkey::RightOption:
    case Hotkey::RightAlt:
      return ALT_SHIFT_SPACE;
    case Hotkey::RightCommand:
      return LOGO_ALT_SPACE;
    case Hotkey::RightControl:
      return CTRL_SHIFT_SPACE;
  }
  // Reached only by a value outside the cases above.
  return CTRL_ALT_SPACE;
}

}  // namespace

std::string_view portal_trigger(Hotkey hotkey) {
  return trigger_for(hotkey).trigger;
}

std::string_view portal_trigger_label(Hotkey hotkey) {
  return trigger_for(hotkey).label;
}

}  // namespace vorla
