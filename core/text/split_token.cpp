/*
 * Walks the token once, character by character, and cuts it at the start of the first alphanumeric
 * one and the end of the last.
 */
#include "core/text/split_token.h"

#include <cstddef>

#include "core/util/unicode.h"

namespace vorla::text {

TokenParts split_token(std::string_view token) {
  std::size_t core_start = token.size();
  std::size_t core_end = token.size();
  for (std::size_t pos = 0; pos < token.size();) {
    const std::size_t start = pos;
    if (!unicode::is_alphanumeric(unicode::next_scalar(token, pos)))
      continue;
    // The token's size stands for "none found yet"; a real start is always smaller.
    if (core_start == token.size())
      core_start = start;
    // In "E-post" the hyphen moves nothing, but the "p" after it pulls the end past it.
    core_end = pos;
  }
  return {token.substr(0, core_start), token.substr(core_start, core_end - core_start),
          token.substr(core_end)};
}

}  // namespace vorla::text
