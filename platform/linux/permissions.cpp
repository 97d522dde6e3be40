#include "platform/permissions.h"

#include <string>
#include <vector>

#include "core/util/log.h"
#include "platform/detached_process.h"

namespace vorla {
namespace {

constinit TargetLogger permissions_log{"vorla_platform::linux::permissions"};

struct SettingsProgram {
  std::string program;
  std::vector<std::string> arguments;
};

// The sound settings of the common desktops, and the mixer that works under any of them.
const std::vector<SettingsProgram>& sound_settings_programs() {
  static const std::vector<SettingsProgram> programs = {
      {"gnome-control-center", {"sound"}},
      {"systemsettings", {"kcm_pulseaudio"}},
      {"pavucontrol", {}},
  };
  return programs;
}

void open_sound_settings() {
  std::string failures;
  for (const auto& [program, arguments] : sound_settings_programs()) {
    auto started = start_detached_process(program, arguments);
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
