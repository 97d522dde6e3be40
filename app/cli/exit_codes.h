#pragma once

namespace vorla {

// The exit codes of every command-line use of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace vorla
