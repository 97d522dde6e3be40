#pragma once

#include <string>
#include <string_view>

namespace vorla::text {

// Drops every token whose core is a spoken filler ("eh", "hmm", ...) together with the
// punctuation attached to it, joins the rest with single spaces and mends the doubled
// commas that leaves behind: "Eh, jeg tror, hmm, at det går" → "jeg tror, at det går".
std::string remove_fillers(std::string_view text);

}  // namespace vorla::text
