/*
 * Compares finished sentences with exact expected texts, from ordinary words to characters whose
 * upper-case form is longer, ill-formed bytes and long input.
 */
#include "core/text/sentence.h"

#include <gtest/gtest.h>

#include <string>

namespace vorla::text {
namespace {

TEST(FinishSentenceTest, JoinsWordsCapitalisesAndEndsWithAFullStop) {
  struct Case {
    std::string_view text, expected;
  };
  // "\xFF" stands in a literal of its own because a hex escape takes in all hex digits after it,
  // and "a", "b" and "c" are hex digits.
  const Case cases[] = {
      {"  hei   på  deg  ", "Hei på deg."},
      {"er det sant?", "Er det sant?"},
      {"ferdig.", "Ferdig."},
      {"(i parentes)", "(i parentes)"},
      {"«sitat»", "«sitat»"},
      {"ø", "Ø."},
      {"ßig", "SSig."},  // one character upper-cases to two
      {"ß", "SS."},
      {"ǰ", "J\u030C"},  // its upper-case form ends in a combining mark, not a letter
      {"3 epler", "3 epler."},
      {"kapittel ½", "Kapittel ½."},
      {"første linje\r\nandre linje\n", "Første linje andre linje."},
      {"hei\u00A0verden\u3000", "Hei verden."},
      {"hei 😀", "Hei 😀"},
      {"שלום עולם", "שלום עולם."},
      {"e\u0301", "E\u0301"},
      {"...", "..."},
      {"\xFF"
       "abc \xC3",
       "\xFF"
       "abc \xC3"},  // ill-formed bytes pass through and are not letters
      {"", ""},
      {" \t\r\n\u00A0", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(finish_sentence(c.text), c.expected) << c.text;
}

TEST(FinishSentenceTest, HandlesLongInput) {
  std::string text, expected = "A";
  // The first "a" of the input is the "A" that `expected` starts with, so round 0 adds nothing and
  // each later round adds a space and an "a".
  for (int i = 0; i < 25'000; ++i) {
    text += "a  \n";
    expected += i == 0 ? "" : " a";
  }
  EXPECT_EQ(finish_sentence(text), expected + ".");
  EXPECT_EQ(finish_sentence(std::string(10'000, 'b')), "B" + std::string(9'999, 'b') + ".");
}

}  // namespace
}  // namespace vorla::text
