#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode character properties and case mappings over UTF-8 text, backed by ICU.
// Ill-formed UTF-8 is read as U+FFFD, one per maximal ill-formed subsequence.
namespace vorla::unicode {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// Decodes the scalar value at byte offset `pos` of `text` and moves `pos` past it.
// `pos` must be less than text.size().
char32_t next_scalar(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `scalar` to `out`.
void append_utf8(std::string& out, char32_t scalar);

// The White_Space property: space, tab, line breaks, U+00A0, U+3000 and the rest of that set.
bool is_white_space(char32_t scalar);
// Alphabetic property, or a number (general category Nd, Nl or No).
bool is_alphanumeric(char32_t scalar);

// Full, locale-independent case mappings: one character may become several ("ß" → "SS").
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

std::size_t count_scalars(std::string_view text);

// Whether `text` is well-formed UTF-8 (no stray, overlong or surrogate sequences).
bool is_valid_utf8(std::string_view text);

// The longest prefix of `text` holding at most `count` scalar values.
std::string_view first_scalars(std::string_view text, std::size_t count);

// `text` when it holds at most `count` scalar values; otherwise its first `count` and "…".
std::string shortened(std::string_view text, std::size_t count);

// The pieces between runs of white space; never an empty piece.
std::vector<std::string_view> split_white_space(std::string_view text);

// `text` without white space at either end.
std::string_view trim_white_space(std::string_view text);

// `text` with each maximal ill-formed subsequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

}  // namespace vorla::unicode
