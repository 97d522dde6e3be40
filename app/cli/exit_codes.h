#pragma once

#include <string_view>

namespace vorla {

// The exit codes of every command-line use of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The last line of every usage text.
inline constexpr std::string_view kExitCodesHelp =
    "Avslutningskode: 0 når alt gikk bra, 1 ved feil, 2 ved feil bruk.\n";

}  // namespace vorla
