/*
 * Compares the exact result of the whole cleanup for short texts.
 */
#include "core/text/rules_format.h"

#include <gtest/gtest.h>

namespace vorla::text {
namespace {

TEST(RulesFormatTest, RemovesFillersThenFinishesTheSentence) {
  struct Case {
    std::string_view text, expected;
  };
  // "e-post" survives although "e" is a filler, as its core is the whole word; "..." has no core
  // and ends in no letter, so neither step changes it.
  const Case cases[] = {
      {"eh, jeg tror, hmm, at det går", "Jeg tror, at det går."},
      {"  hmm   ja \r\n", "Ja."},
      {"eh hmm e mm", ""},
      {"e-post til æøå", "E-post til æøå."},
      {"møtet er ferdig?", "Møtet er ferdig?"},
      {"...", "..."},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rules_format(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace vorla::text
