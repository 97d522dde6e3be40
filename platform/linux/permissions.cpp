#include "platform/permissions.h"

#include <string>
#include <vector>

#include "core/util/child_process.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger permissions_log{"vorla_platform::linux::permissions"};

// The sound settings of the common desktops, and the mixer that works under any of them.
const std::vector<ChildCommand>& sound_settings_programs() {
  static const std::vector<ChildCommand> programs = {
      {.program = "gnome-control-center", .arguments = {"sound"}},
      {.program = "systemsettings", .arguments = {"kcm_pulseaudio"}},
      {.program = "pavucontrol"},
  };
  return programs;
}

void open_sound_settings() {
  std::string failures;
  for (const ChildCommand& program : sound_settings_programs()) {
    auto started = start_detached_process(program);
    if (started)
      return;
    failures += (failures.empty() ? "" : "; ") + started.error().display();
  }
  permissions_log->warn("could not open the sound settings: {}", failures);
}

}  // namespace

// X11 lets every program observe the keyboard and type into others: there is no grant.
std::optional<bool> is_accessibility_trusted() {
  return std::nullopt;
}

void request_accessibility() {
  open_privacy_pane(PrivacyPane::Accessibility);
}

void open_privacy_pane(PrivacyPane pane) {
  if (pane == PrivacyPane::Microphone)
    open_sound_settings();
  else
    permissions_log->debug("X11 has no accessibility settings to open");
}

}  // namespace vorla
