#pragma once

#include <optional>
#include <string_view>

namespace vorla {

// What another run of the program may ask of the running one: the hotkey's press and
// release, a toggle (for desktop shortcuts that fire only on press), or the main window.
enum class ControlCommand { Press, Release, Toggle, Show };

// The command's word on the command line and on the socket: "press", "release", ...
std::string_view control_command_word(ControlCommand command);
std::optional<ControlCommand> parse_control_command(std::string_view word);

}  // namespace vorla
