#pragma once

#include <string>
#include <string_view>

namespace vorla::text {

// The built-in cleanup: fillers out, then a finished sentence. Never fails; a text of
// nothing but fillers becomes the empty text.
std::string rules_format(std::string_view text);

}  // namespace vorla::text
