#pragma once

#include <string_view>

namespace vorla::text {

// Whether one recognised segment is a subtitle credit the recogniser made up over silence,
// such as "Teksting av ...". Segments of more than 60 characters are taken as real speech.
bool is_hallucination(std::string_view segment);

}  // namespace vorla::text
