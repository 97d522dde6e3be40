/*
 * Walks UTF-8 text one scalar at a time and builds counting, cutting, splitting and trimming on
 * that step, with ICU supplying the character data and case mapping. Malformed bytes read as
 * U+FFFD, so these walks go on over bad input; only the validity check tells it apart. Returned
 * views point into the caller's text and must not outlive it.
 */
#include "core/util/unicode.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vorla::unicode {
namespace {

using CaseMapping = void (*)(const char*, uint32_t, icu::StringPiece, icu::ByteSink&, icu::Edits*,
                             UErrorCode&);

// Returns the text unchanged if ICU reports a failure. The result may differ in length: "ŉ" has 2
// bytes and its upper case 3.
std::string map_case(std::string_view text, CaseMapping mapping) {
  std::string mapped;
  mapped.reserve(text.size());
  icu::StringByteSink<std::string> sink(&mapped);
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale: the same mapping whatever the user's language settings.
  mapping("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
          status);
  if (U_FAILURE(status))
    return std::string(text);
  return mapped;
}

// Byte offset just past the white space that starts at `pos`.
std::size_t skip_white_space(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    // Reading on a copy leaves `pos` in front of the first scalar that is not white space.
    std::size_t next = pos;
    if (!is_white_space(next_scalar(text, next)))
      break;
    pos = next;
  }
  return pos;
}

}  // namespace

// `pos` must be below the text's size, as the first byte is read unchecked. For "é" at 0 it
// returns U+00E9 and moves `pos` to 2; a lone byte 0xFF gives U+FFFD and moves it by 1.
char32_t next_scalar(std::string_view text, std::size_t& pos) {
  auto index = static_cast<std::int64_t>(pos);
  const auto length = static_cast<std::int64_t>(text.size());
  UChar32 scalar;
  U8_NEXT_OR_FFFD(text.data(), index, length, scalar);
  pos = static_cast<std::size_t>(index);
  return static_cast<char32_t>(scalar);
}

void append_utf8(std::string& out, char32_t scalar) {
  char bytes[U8_MAX_LENGTH];
  std::int32_t length = 0;
  UBool error = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(scalar), error);
  // Surrogates and values above U+10FFFF cannot be encoded. U+FFFD can, so the call goes one level
  // deep.
  if (error) {
    append_utf8(out, REPLACEMENT_CHARACTER);
    return;
  }
  out.append(bytes, static_cast<std::size_t>(length));
}

bool is_white_space(char32_t scalar) {
  return u_isUWhiteSpace(static_cast<UChar32>(scalar));
}

bool is_alphanumeric(char32_t scalar) {
  const auto c = static_cast<UChar32>(scalar);
  if (u_isUAlphabetic(c))
    return true;
  // Digits are not alphabetic to Unicode; the other number classes let in signs such as "½".
  switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

std::string to_lower(std::string_view text) {
  return map_case(text, &icu::CaseMap::utf8ToLower);
}

std::string to_upper(std::string_view text) {
  return map_case(text, &icu::CaseMap::utf8ToUpper);
}

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count)
    next_scalar(text, pos);
  return count;
}

bool is_valid_utf8(std::string_view text) {
  const auto length = static_cast<std::int64_t>(text.size());
  for (std::int64_t index = 0; index < length;) {
    UChar32 scalar;
    // Unlike the macro in next_scalar, this one gives a negative value for malformed bytes, so a
    // genuine U+FFFD in the text still counts as valid.
    U8_NEXT(text.data(), index, length, scalar);
    if (scalar < 0)
      return false;
  }
  return true;
}

std::string_view first_scalars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken)
    next_scalar(text, pos);
  return text.substr(0, pos);
}

std::string shortened(std::string_view text, std::size_t count) {
  const std::string_view head = first_scalars(text, count);
  // Nothing was cut, so a text of exactly `count` scalars gets no ellipsis. A cut one ends up one
  // scalar longer than `count`: "hello" with 3 gives "hel…".
  if (head.size() == text.size())
    return std::string(text);
  return std::string(head) + "…";
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t pos = skip_white_space(text, 0);
  while (pos < text.size()) {
    const std::size_t start = pos;
    std::size_t end = pos;
    while (pos < text.size()) {
      // Keeps the piece's end in front of a white space scalar that the next call steps over: in
      // "ab c" the first piece ends at 2 while `pos` is already 3.
      end = pos;
      if (is_white_space(next_scalar(text, pos)))
        break;
      end = pos;
    }
    pieces.push_back(text.substr(start, end - start));
    // Skipping the whole run here means that repeated or trailing white space makes no empty
    // pieces.
    pos = skip_white_space(text, pos);
  }
  return pieces;
}

std::string_view trim_white_space(std::string_view text) {
  const std::size_t start = skip_white_space(text, 0);
  std::size_t end = start;
  for (std::size_t pos = start; pos < text.size();) {
    // Only other scalars move `end`, so inner white space stays: " a b " gives 1 to 4, "a b". Text
    // of white space alone gives an empty view.
    if (!is_white_space(next_scalar(text, pos)))
      end = pos;
  }
  return text.substr(start, end - start);
}

std::string to_valid_utf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  // Valid text comes out the same; a lone bad byte grows to the 3 bytes of U+FFFD.
  for (std::size_t pos = 0; pos < text.size();)
    append_utf8(valid, next_scalar(text, pos));
  return valid;
}

}  // namespace vorla::unicode
