#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// Containers nested deeper than this are not built.
inline constexpr int MAX_JSON_DEPTH = 128;

// Reads one JSON value in linear time. Fails unless the text is strictly one well-formed
// JSON value: UTF-8, only JSON white space around it (no byte order mark), no comments,
// no NaN or trailing commas.
//
// What the text holds well-formed but no reader could use becomes a discarded value
// (`is_discarded()`), which every type check refuses: a container nested deeper than
// MAX_JSON_DEPTH, a number beyond the range of a double, a string with half a surrogate
// pair escaped alone, and the value of a key that its object holds twice. So a reader
// that skips members it does not know skips these too, and one that reads them refuses
// them. Object members keep the order of the text.
Result<nlohmann::ordered_json> parse_json_strictly(std::string_view text);

}  // namespace vorla
