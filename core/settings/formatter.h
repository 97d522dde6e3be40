#pragma once

#include <optional>
#include <string_view>

namespace vorla {

// How the recognised text is tidied up.
enum class Formatter {
  Rules,  // the built-in rules
  Local,  // the local language model
};

// "rules" or "local".
std::string_view formatter_id(Formatter formatter);
std::optional<Formatter> parse_formatter(std::string_view id);

}  // namespace vorla
