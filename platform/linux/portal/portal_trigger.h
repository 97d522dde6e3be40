#pragma once

#include <string_view>

#include "core/settings/hotkey.h"

namespace vorla {

// The trigger proposed to the desktop's global shortcuts portal for `hotkey`, in the XDG
// shortcuts format ("CTRL+ALT+space"). A key held alone, such as Fn or a right-hand
// modifier, cannot be a portal trigger, so each hotkey gets a combination that common
// desktops leave free; the desktop, or the user in its dialog, has the last word.
std::string_view portal_trigger(Hotkey hotkey);

// The same trigger in words for the settings hint: "Ctrl+Alt+mellomrom".
std::string_view portal_trigger_label(Hotkey hotkey);

}  // namespace vorla
