/*
 * Cuts the text into words and rebuilds it with single spaces, upper-casing the first character on
 * the way; the last character then decides whether a full stop follows.
 */
#include "core/text/sentence.h"

#include <cstddef>
#include <vector>

#include "core/util/unicode.h"

namespace vorla::text {
namespace {

char32_t last_scalar(std::string_view text) {
  char32_t last = 0;
  for (std::size_t pos = 0; pos < text.size();)
    last = unicode::next_scalar(text, pos);
  return last;
}

}  // namespace

std::string finish_sentence(std::string_view text) {
  const std::vector<std::string_view> words = unicode::split_white_space(text);
  // front() below needs at least one word.
  if (words.empty())
    return {};

  const std::string_view first_word = words.front();
  std::size_t first_end = 0;
  // Moves first_end past one whole character, so a leading "ø" is cut off with both its bytes.
  unicode::next_scalar(first_word, first_end);
  std::string sentence = unicode::to_upper(first_word.substr(0, first_end));
  sentence.reserve(text.size() + 8);
  sentence.append(first_word.substr(first_end));
  for (std::size_t i = 1; i < words.size(); ++i) {
    sentence += ' ';
    sentence.append(words[i]);
  }

  // Upper-casing may have changed the last character too when the text is a single word.
  const std::string_view last_word = words.size() > 1 ? words.back() : std::string_view(sentence);
  // Looks at the last scalar, not the last byte, which for "ø" would be just a part of the letter.
  if (unicode::is_alphanumeric(last_scalar(last_word)))
    sentence += '.';
  return sentence;
}

}  // namespace vorla::text
