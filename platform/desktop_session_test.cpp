/*
 * Runs choose_desktop_session on small made-up environments and checks both the session and the
 * exact reason.
 */
#include "platform/desktop_session.h"

#include <gtest/gtest.h>

#include <map>

namespace vorla {
namespace {

TEST(DesktopSessionTest, TheOverrideWinsThenTheWaylandDisplayThenTheSessionType) {
  // A variable missing from env counts as unset. The reason is compared whole, so a change of its
  // wording fails the test too.
  struct Case {
    std::map<std::string, std::string> env;
    DesktopSession session;
    std::string reason;
  };
  // The last case shows that the override must match exactly: "Wayland " has a capital and a
  // trailing space, so WAYLAND_DISPLAY decides and the rejection is appended to its reason.
  const Case cases[] = {
      {{}, DesktopSession::X11, "no Wayland display in the environment"},
      {{{"DISPLAY", ":0"}}, DesktopSession::X11, "no Wayland display in the environment"},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
       DesktopSession::Wayland,
       "WAYLAND_DISPLAY is wayland-0"},
      {{{"XDG_SESSION_TYPE", "wayland"}}, DesktopSession::Wayland, "XDG_SESSION_TYPE is wayland"},
      {{{"XDG_SESSION_TYPE", "x11"}}, DesktopSession::X11, "no Wayland display in the environment"},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"VORLA_BACKEND", "x11"}},
       DesktopSession::X11,
       "VORLA_BACKEND is x11"},
      {{{"VORLA_BACKEND", "wayland"}}, DesktopSession::Wayland, "VORLA_BACKEND is wayland"},
      {{{"VORLA_BACKEND", "Wayland "}, {"WAYLAND_DISPLAY", "w"}},
       DesktopSession::Wayland,
       "WAYLAND_DISPLAY is w; VORLA_BACKEND \"Wayland \" is neither x11 nor wayland and is "
       "ignored"},
  };
  for (const Case& c : cases) {
    // Reads the case's map instead of the process environment, so the session the test runs in
    // cannot change the outcome.
    const SessionChoice choice = choose_desktop_session([&](const char* name) {
      const auto found = c.env.find(name);
      return found == c.env.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
    EXPECT_EQ(choice.session, c.session) << c.reason;
    EXPECT_EQ(choice.reason, c.reason);
  }
}

}  // namespace
}  // namespace vorla
