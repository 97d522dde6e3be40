#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "app/cli/exit_codes.h"
#include "app/state/data_folder.h"

namespace vorla {

// Runs what the command line (without the program name) asks for other than the desktop
// program: the help, the version or a command. Returns the exit code, or nothing when the
// desktop program is to start (no arguments at all).
std::optional<int> run_command_line(std::span<const std::string_view> args, std::ostream& out,
                                    std::ostream& err, const EnvLookup& env);

}  // namespace vorla
