#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/settings/language.h"

namespace vorla {

// whisper.cpp's code for the language: "no", "nn" or "en".
std::string_view whisper_language_code(Language language);

// The prompt that sets the recogniser's style for the language.
std::string_view language_prompt(Language language);

// The language prompt, followed by " Ord: " and the terms joined with ", " and a full stop
// when there are terms. NUL characters are dropped from the terms, because whisper.cpp takes
// the prompt as a C string and would otherwise cut it short at the first one.
std::string initial_prompt(Language language, std::span<const std::string> vocabulary);

}  // namespace vorla
