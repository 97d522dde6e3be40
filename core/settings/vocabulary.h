#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorla {

// The terms of the user's vocabulary, in order, duplicates kept: the pieces between commas
// and line feeds, trimmed of white space, empty pieces dropped.
std::vector<std::string> vocabulary_terms(std::string_view vocabulary);

}  // namespace vorla
