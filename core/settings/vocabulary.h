#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/util/error.h"

namespace vorla {

// The most characters (Unicode scalar values) a vocabulary may hold: many hundreds of
// terms, more than the speech model's prompt ever takes, and a settings file that stays
// small whatever the terms are.
inline constexpr std::size_t MAX_VOCABULARY_CHARACTERS = 10'000;

// Refuses a vocabulary longer than MAX_VOCABULARY_CHARACTERS, with the text the user sees.
Result<void> check_vocabulary_length(std::string_view vocabulary);

// The terms of the user's vocabulary, in order, duplicates kept: the pieces between commas
// and line feeds, trimmed of white space, empty pieces dropped.
std::vector<std::string> vocabulary_terms(std::string_view vocabulary);

}  // namespace vorla
