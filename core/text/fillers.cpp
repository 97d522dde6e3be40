/*
 * Splits the text at white space, leaves out the tokens whose core is a filler word and joins the
 * others, then mends commas in the joined text. The mending can't tell where a comma came from, so
 * commas doubled in the input shrink as well.
 */
#include "core/text/fillers.h"

#include <algorithm>
#include <cstddef>

#include "core/text/split_token.h"
#include "core/text/tables.h"
#include "core/util/unicode.h"

namespace vorla::text {
namespace {

bool is_filler(std::string_view token) {
  const std::string_view core = split_token(token).core;
  // Tokens of punctuation alone, such as "–", end here and are kept.
  if (core.empty())
    return false;
  const std::string lowered = unicode::to_lower(core);
  return std::ranges::find(FILLER_WORDS, lowered) != FILLER_WORDS.end();
}

// Replaces non-overlapping occurrences of `from` in one pass from the left; the
// replacements are not searched again.
std::string replace_each(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(from, start)) != std::string_view::npos;
       start = found + from.size()) {
    out.append(text.substr(start, found - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

std::string remove_fillers(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::string_view token : unicode::split_white_space(text)) {
    if (is_filler(token))
      continue;
    if (!kept.empty())
      kept += ' ';
    kept.append(token);
  }
  // "ja , eh , nei" is "ja , , nei" once the filler is gone; the outer call makes that "ja , nei".
  return replace_each(replace_each(kept, ",,", ","), ", ,", ",");
}

}  // namespace vorla::text
