#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/hotkey.h"
#include "platform/desktop_session.h"

namespace vorla {

// How the hotkey works on this desktop, for the settings page's hint and the key caps.
struct HotkeySituation {
  DesktopSession session = DesktopSession::X11;
  // On Wayland: whether the desktop's global shortcut serves the hotkey (its listener runs).
  bool desktop_shortcut = false;
  // The chosen hotkey, whose proposed combination the hint names.
  Hotkey hotkey = Hotkey::FnSpace;
  // The keys the desktop assigned, where it did.
  std::optional<std::string> assigned_trigger;
};

// The graphics card as the settings page names it.
struct GraphicsSituation {
  // The speech library's graphics back end ("Vulkan"); empty when this build has none.
  std::string backend;
  // The device speech recognition runs on when the graphics card is allowed; none when no
  // usable device was found.
  std::optional<std::string> device;
};

// What the window needs to know of this build and system: the operating system, the
// graphics back end of the speech library and its device, the version, the choices the
// settings page offers with their labels, a hint about the hotkey on this desktop and the
// keys the desktop assigned to it.
nlohmann::ordered_json platform_info(std::string_view version, const GraphicsSituation& graphics,
                                     const HotkeySituation& hotkey = {});

}  // namespace vorla
