#include "platform/hotkey.h"
#include "platform/key_tap.h"
#include "platform/linux/portal/global_shortcuts.h"

namespace vorla {

std::expected<HotkeyListener, HotkeyError> start_listener(Hotkey hotkey, DesktopSession session) {
  // On Wayland no program sees the keys of others; the desktop tells us of its shortcut.
  if (session == DesktopSession::Wayland)
    return start_portal_listener(hotkey);
  return start_listener(hotkey, system_key_tap());
}

}  // namespace vorla
