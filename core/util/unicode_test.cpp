/*
 * Pins the behaviour of the Unicode helpers with literal inputs and expected outputs, no fixture
 * and no shared state. Character properties and case mappings come first, then counting,
 * validation, prefixes, splitting and trimming, and last decoding, encoding and repair. Ill-formed
 * bytes recur throughout, because counting, decoding and repair must agree on how many U+FFFD a
 * broken sequence yields.
 */
#include "core/util/unicode.h"

#include <gtest/gtest.h>

namespace vorla::unicode {
namespace {

TEST(UnicodeTest, WhiteSpaceIsTheWhiteSpaceProperty) {
  for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\u000B', U'\u0085', U'\u00A0', U'\u1680',
                     U'\u2003', U'\u2028', U'\u202F', U'\u3000'}) {
    // The cast makes a failure print the code point as a hexadecimal number; C++20 deletes the
    // stream operator for char32_t on narrow streams.
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
  // Zero-width space and the byte-order mark look blank but are not White_Space.
  for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'_', U'\u00AD'}) {
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(UnicodeTest, AlphanumericIsAlphabeticOrNumeric) {
  // The numbers cover the three general categories: ٣ is Nd, Ⅻ is Nl, ² and ½ are No. U+0345 is a
  // combining mark that has the Alphabetic property, while U+0301 below is one that lacks it, so
  // being a mark does not decide the answer.
  for (char32_t c : {U'a', U'Z', U'7', U'æ', U'Ø', U'å', U'ß', U'Ω', U'ж', U'א', U'中', U'²', U'½',
                     U'Ⅻ', U'٣', U'\u0345'}) {
    EXPECT_TRUE(is_alphanumeric(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : {U'-', U'.', U'\'', U' ', U'\u0301', U'😀', U'\u00A0', U'€'}) {
    EXPECT_FALSE(is_alphanumeric(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(UnicodeTest, CaseMappingsAreFullAndLocaleIndependent) {
  struct Case {
    std::string_view text, lower, upper;
  };
  // The lower case of "İ" is two scalars, "i" and U+0307, and the upper case of the single
  // ligature "ﬁ" is "FI", so a mapping may change the scalar count in either direction.
  const Case cases[] = {
      {"Blåbærsyltetøy", "blåbærsyltetøy", "BLÅBÆRSYLTETØY"},
      {"straße", "straße", "STRASSE"},       // one character becomes two
      {"İstanbul", "i̇stanbul", "İSTANBUL"},  // not the Turkish dotless mapping
      {"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},              // final sigma at the end of a word
      {"ﬁne", "ﬁne", "FINE"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.text), c.lower) << c.text;
    EXPECT_EQ(to_upper(c.text), c.upper) << c.text;
  }
}

TEST(UnicodeTest, CountsScalarValuesNotBytes) {
  EXPECT_EQ(count_scalars(""), 0u);
  EXPECT_EQ(count_scalars("æøå"), 3u);
  EXPECT_EQ(count_scalars("e\u0301"), 2u);  // a combining mark is a scalar of its own
  EXPECT_EQ(count_scalars("😀!"), 2u);
  // The literal is in two parts because a hex escape takes in as many hex digits as follow it:
  // "\xFFb" would be read as one escape.
  EXPECT_EQ(count_scalars("a\xFF"
                          "b"),
            3u);  // an ill-formed byte counts as one U+FFFD
}

TEST(UnicodeTest, ValidatesUtf8) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("blåbær 😀 \uFFFD"));
  EXPECT_FALSE(is_valid_utf8("a\xFF"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));          // cut in the middle of "å"
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong "/"
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
}

TEST(UnicodeTest, TakesAPrefixByScalarValues) {
  // The cut falls on a scalar boundary: three scalars of "blåbær" are four bytes, as "å" takes
  // two.
  EXPECT_EQ(first_scalars("blåbær", 3), "blå");
  EXPECT_EQ(first_scalars("😀😀", 1), "😀");
  EXPECT_EQ(first_scalars("ab", 5), "ab");
  EXPECT_EQ(first_scalars("ab", 0), "");
}

TEST(UnicodeTest, ShortenedKeepsTheFirstScalarsAndMarksTheCut) {
  // The ellipsis comes on top of the count, so a limit of 3 gives four scalars. A text of exactly
  // the limit, as in the next line, is returned unmarked.
  EXPECT_EQ(shortened("blåbær", 3), "blå…");
  EXPECT_EQ(shortened("blåbær", 6), "blåbær");
  EXPECT_EQ(shortened("😀😀", 1), "😀…");
  EXPECT_EQ(shortened("", 0), "");
}

TEST(UnicodeTest, SplitsAtRunsOfWhiteSpaceWithoutEmptyPieces) {
  using Pieces = std::vector<std::string_view>;
  EXPECT_EQ(split_white_space(""), Pieces{});
  EXPECT_EQ(split_white_space(" \t\r\n "), Pieces{});
  EXPECT_EQ(split_white_space("hei"), Pieces{"hei"});
  // CR LF, and U+00A0 followed by U+3000, are each one run and so one separator. The parentheses
  // keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(split_white_space("  hei\r\npå\u00A0\u3000deg  "), (Pieces{"hei", "på", "deg"}));
  // U+200B lacks the White_Space property, so it stays inside its piece.
  EXPECT_EQ(split_white_space("a\u200Bb c"), (Pieces{"a\u200Bb", "c"}));
}

TEST(UnicodeTest, TrimsWhiteSpaceAtBothEndsOnly) {
  // The double space and the tab between the words must survive; only the ends are cut, U+3000
  // included.
  EXPECT_EQ(trim_white_space("\u3000 hei  på\tdeg \n"), "hei  på\tdeg");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space("x"), "x");
}

TEST(UnicodeTest, DecodesAndEncodesScalars) {
  // Nine bytes: "a" takes one, "æ" two, "😀" four, and the last two begin a three-byte sequence
  // that never ends. Those two are consumed together as one U+FFFD, which leaves pos at 9.
  const std::string_view text = "a\xC3\xA6\xF0\x9F\x98\x80\xE2\x82";
  std::size_t pos = 0;
  EXPECT_EQ(next_scalar(text, pos), U'a');
  EXPECT_EQ(next_scalar(text, pos), U'æ');
  EXPECT_EQ(next_scalar(text, pos), U'😀');
  EXPECT_EQ(next_scalar(text, pos), REPLACEMENT_CHARACTER);  // truncated sequence
  EXPECT_EQ(pos, text.size());

  std::string out;
  for (char32_t c : {U'a', U'æ', U'😀', char32_t{0xD800}})
    append_utf8(out, c);
  EXPECT_EQ(out, "a\xC3\xA6\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(UnicodeTest, RepairsIllFormedUtf8) {
  struct Case {
    std::string_view text;
    std::string_view repaired;
  };
  // The last case gives its length because a view made from a plain literal would end at the NUL;
  // the byte must pass through unchanged.
  const Case cases[] = {
      {"blåbær \xEF\xBF\xBD", "blåbær \xEF\xBF\xBD"},  // a real U+FFFD is valid
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // one truncated sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two bad bytes
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.text), c.repaired) << c.text;
    // Ties the two functions together: a text is valid exactly when repairing it changes nothing.
    EXPECT_EQ(is_valid_utf8(c.text), c.text == c.repaired) << c.text;
  }
}

}  // namespace
}  // namespace vorla::unicode
