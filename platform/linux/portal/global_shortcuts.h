#pragma once

#include <chrono>
#include <expected>
#include <string>

#include "core/settings/hotkey.h"
#include "platform/hotkey.h"

namespace vorla {

struct PortalShortcutsOptions {
  // Empty: the session bus of the environment (DBUS_SESSION_BUS_ADDRESS).
  std::string bus_address;
  // How long the bus and the portal may take over what asks no one: connecting, reading
  // the portal's version, creating the session.
  std::chrono::milliseconds answer_timeout{std::chrono::seconds(5)};
  // How long BindShortcuts may take: the desktop may first ask the user in a dialog.
  std::chrono::milliseconds bind_timeout{std::chrono::minutes(2)};
};

// The hotkey through the desktop portal's global shortcuts, for Wayland desktops, where no
// program may watch the keyboard itself. Starts the thread "vorla-hotkey", which creates a
// GlobalShortcuts session and binds one shortcut, proposing portal_trigger(hotkey), then
// sends Pressed when the desktop activates it and Released when it deactivates it. Blocks
// until the shortcut is bound, which may wait for the user. A hotkey set through the
// listener is proposed anew while the shortcut goes on working.
// NotOffered when there is no session bus, no portal, or no global shortcuts in it; Install
// for any other failure, a refused request among them.
std::expected<HotkeyListener, HotkeyError> start_portal_listener(
    Hotkey hotkey, PortalShortcutsOptions options = {});

}  // namespace vorla
