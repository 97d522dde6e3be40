#pragma once

#include <string>
#include <string_view>

namespace vorla::text {

// Makes a sentence of `text`: single spaces between the words (line breaks included),
// none at the ends, an upper-case first character and a full stop after a final letter or
// digit. "  hei   verden " → "Hei verden."; a text ending in "?" or ")" gets no full stop.
std::string finish_sentence(std::string_view text);

}  // namespace vorla::text
