#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorla {

// The kind of graphical session the program serves on Linux; each has its own back ends
// for the hotkey, the clipboard and the paste.
enum class DesktopSession { X11, Wayland };

std::string_view desktop_session_name(DesktopSession session);  // "x11", "wayland"

// The session, and why it was chosen, in English for the log.
struct SessionChoice {
  DesktopSession session;
  std::string reason;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// VORLA_BACKEND ("x11" or "wayland") when it names one; otherwise Wayland when
// WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland", else X11.
SessionChoice choose_desktop_session(const EnvironmentLookup& env);

// Qt's platform plugin for the session: "xcb" or "wayland".
std::string_view qt_platform_for(DesktopSession session);

}  // namespace vorla
