#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// The layout of the program's data files: two spaces per level, one member or element per
// line, "key": value, `[]` and `{}` when empty, no newline at the end. Text outside ASCII
// is written as it is (ill-formed UTF-8 becomes U+FFFD); floating-point numbers as
// format_json_double writes them.
std::string to_pretty_json(const nlohmann::ordered_json& value);

// The same text with no white space between tokens, as replies and events carry it.
std::string to_compact_json(const nlohmann::ordered_json& value);

// `text` as a JSON string, quotes included.
std::string to_json_string(std::string_view text);

}  // namespace vorla
