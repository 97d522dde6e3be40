#pragma once

#include <string_view>

namespace vorla {

// The exit codes of every command-line use of the program.
inline constexpr int EXIT_CODE_SUCCESS = 0;
inline constexpr int EXIT_CODE_FAILURE = 1;
inline constexpr int EXIT_CODE_USAGE = 2;

// The last line of every usage text.
inline constexpr std::string_view EXIT_CODES_HELP =
    "Avslutningskode: 0 når alt gikk bra, 1 ved feil, 2 ved feil bruk.\n";

}  // namespace vorla
