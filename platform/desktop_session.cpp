/*
 * Picks the graphical session from environment variables read through the caller's lookup, and
 * records the deciding variable as text for the log.
 */
#include "platform/desktop_session.h"

namespace vorla {
namespace {

std::optional<DesktopSession> parse_session(std::string_view name) {
  if (name == "x11")
    return DesktopSession::X11;
  if (name == "wayland")
    return DesktopSession::Wayland;
  return std::nullopt;
}

}  // namespace

std::string_view desktop_session_name(DesktopSession session) {
  return session == DesktopSession::Wayland ? "wayland" : "x11";
}

SessionChoice choose_desktop_session(const EnvironmentLookup& env) {
  // Stays empty unless the override holds an unknown name; then it trails whichever reason is
  // returned below, so the log shows why the override had no effect.
  std::string ignored;
  if (const auto chosen = env("VORLA_BACKEND")) {
    if (const auto session = parse_session(*chosen))
      return {*session, "VORLA_BACKEND is " + *chosen};
    ignored = "; VORLA_BACKEND \"" + *chosen + "\" is neither x11 nor wayland and is ignored";
  }
  if (const auto display = env("WAYLAND_DISPLAY"))
    return {DesktopSession::Wayland, "WAYLAND_DISPLAY is " + *display + ignored};
  // An unset variable compares unequal to the text, so it falls through to X11.
  if (env("XDG_SESSION_TYPE") == "wayland")
    return {DesktopSession::Wayland, "XDG_SESSION_TYPE is wayland" + ignored};
  return {DesktopSession::X11, "no Wayland display in the environment" + ignored};
}

std::string_view qt_platform_for(DesktopSession session) {
  return session == DesktopSession::Wayland ? "wayland" : "xcb";
}

}  // namespace vorla
