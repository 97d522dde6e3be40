/*
 * Runs the spoken commands through tables of text, language and exact output, one table for each
 * kind of rule, plus ordinary text and long input. The tables share one helper that does the
 * comparing. Many rows pair a command that applies with a near miss that must stay as words.
 */
#include "core/text/spoken_commands.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace vorla::text {
namespace {

struct Case {
  std::string_view text;
  Language language;
  std::string_view expected;
};

// The language is printed with the text on failure, since the same text can appear under several
// languages, as "A tre" does.
void expect_cases(std::span<const Case> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(apply_spoken_commands(c.text, c.language), c.expected)
        << c.text << " (" << language_id(c.language) << ")";
  }
}

TEST(SpokenCommandsTest, SlashesAndHyphens) {
  constexpr auto no = Language::No;
  // In "a skråstrek skråstrek b" the first slash takes a space before it and glues what follows,
  // so the second slash and the "b" join it: "a //b". Before "..." the command stays a word,
  // because that token has no core to join to.
  const Case cases[] = {
      {"og skråstrek eller", no, "og /eller"},
      {"og SLASH eller", no, "og /eller"},
      {"c backslash temp", no, "c \\temp"},
      {"og, skråstrek. eller", no, "og, /eller"},  // the command's own punctuation goes
      {"a skråstrek skråstrek b", no, "a //b"},
      {"skråstrek hei", no, "/hei"},
      {"og skråstrek", no, "og skråstrek"},  // nothing to join to
      {"og skråstrek ...", no, "og skråstrek ..."},
      {"side bindestrek effekt", no, "side-effekt"},
      {"side, bindestrek effekt", no, "side,-effekt"},
      {"bindestrek først", no, "bindestrek først"},  // nothing before it
      {"side bindestrek", no, "side bindestrek"},
      {"og skråstrek bindestrek x", no, "og /-x"},
  };
  expect_cases(cases);
}

TEST(SpokenCommandsTest, LineBreaks) {
  constexpr auto no = Language::No;
  // A line feed already written counts as output, so "bindestrek" right after a line break still
  // becomes "-". The two words must match as a pair: "nytt linje" and "ny avsnitt" mix the pairs
  // and stay.
  const Case cases[] = {
      {"første ny linje andre", no, "første\nandre"},
      {"første nytt avsnitt andre", no, "første\n\nandre"},
      {"Ny Linje. andre", no, "\nandre"},
      {"slutt. ny linje", no, "slutt.\n"},
      {"ny linje ny linje tekst", no, "\n\ntekst"},
      {"ny linje bindestrek x", no, "\n-x"},
      {"ny linje slash x", no, "\n/x"},
      {"ny linje E seks", no, "\nE6"},
      {"hei ny", no, "hei ny"},
      {"nytt linje", no, "nytt linje"},
      {"ny avsnitt", no, "ny avsnitt"},
      {"hei\u00A0ny\u3000linje\u00A0der", no, "hei\nder"},
  };
  expect_cases(cases);
}

TEST(SpokenCommandsTest, JoinsLetterCodesWithNumbers) {
  constexpr auto no = Language::No, nn = Language::Nn, en = Language::En;
  // A code has one to five capitals, so "ABCDEF", "Ab" and "E6" are none. "1,5" is a single core
  // with a comma inside and therefore not plain digits. "NY tre" gets as far as the code rule
  // because "ny" is a command only before "linje".
  const Case cases[] = {
      {"E seks", no, "E6"},
      {"MP tre.", no, "MP3."},
      {"NRK, tre", no, "NRK, tre"},  // the comma ends the code
      {"A tre", en, "A tre"},
      {"A tre", no, "A3"},
      {"A tre", nn, "A3"},
      {"A three", en, "A3"},
      {"E SEKS", no, "E6"},
      {"ABCDE 6", no, "ABCDE6"},
      {"ABCDEF 6", no, "ABCDEF 6"},
      {"Ab 6", no, "Ab 6"},
      {"E 10", no, "E10"},
      {"E 1,5", no, "E 1,5"},
      {"E ١٢", no, "E ١٢"},  // only the ASCII digits
      {"E en", no, "E en"},  // no number word for one in Norwegian
      {"E to", no, "E2"},
      {"E to", en, "E to"},
      {"E two", en, "E two"},
      {"E one", en, "E1"},
      {"E6 seks", no, "E6 seks"},
      {"(E seks)", no, "(E6)"},
      {"E «seks»", no, "E6»"},  // the number's lead is dropped, its trail kept
      {"ta E seks E tre", no, "ta E6 E3"},
      {"NY tre", no, "NY3"},
      {"SLASH 5", no, "/5"},  // a command before a code
      {"E", no, "E"},
  };
  expect_cases(cases);
}

TEST(SpokenCommandsTest, OrdinaryTextComesOutWithSingleSpaces) {
  constexpr auto no = Language::No;
  // Tokens such as "..." have an empty core, which matches no command, and are written out as they
  // are.
  const Case cases[] = {
      {"", no, ""},
      {" \r\n\t ", no, ""},
      {"hei   \r\n  verden", no, "hei verden"},
      {"...  !", no, "... !"},
      {"😀 hei 👍🏽", no, "😀 hei 👍🏽"},
      {"שלום עולם", no, "שלום עולם"},
      {"e\u0301 n\u0303", no, "e\u0301 n\u0303"},
  };
  expect_cases(cases);
}

TEST(SpokenCommandsTest, HandlesLongInput) {
  std::string text, expected;
  // Each round ends in a line feed, so the next "side" starts its line without a space.
  for (int i = 0; i < 10'000; ++i) {
    text += "side bindestrek effekt ny linje ";
    expected += "side-effekt\n";
  }
  EXPECT_EQ(apply_spoken_commands(text, Language::No), expected);

  const std::string token(10'000, 'x');
  EXPECT_EQ(apply_spoken_commands(token + " skråstrek " + token, Language::No),
            token + " /" + token);
}

}  // namespace
}  // namespace vorla::text
