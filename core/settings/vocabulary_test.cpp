/*
 * Compares whole lists of terms, so their order, duplicates and dropped pieces are checked
 * together.
 */
#include "core/settings/vocabulary.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(VocabularyTest, TermsBetweenCommasAndLineFeeds) {
  struct Case {
    std::string_view vocabulary;
    std::vector<std::string> terms;
  };
  // No-break and ideographic spaces are trimmed at the ends, while a semicolon or a U+2028 line
  // separator does not split a term.
  const Case cases[] = {
      {"Oslo, Bergen\n\n  Trondheim ,", {"Oslo", "Bergen", "Trondheim"}},
      {"", {}},
      {" ,\n, \t\r\n", {}},
      {"Kari Nordmann\r\nOla;Per", {"Kari Nordmann", "Ola;Per"}},
      {"NRK,NRK", {"NRK", "NRK"}},
      {"\u00a0Tromsø\u3000,\u2003Bodø", {"Tromsø", "Bodø"}},
      {"a\u2028b", {"a\u2028b"}},
      {"single", {"single"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vocabulary_terms(c.vocabulary), c.terms) << c.vocabulary;
  }
}

}  // namespace
}  // namespace vorla
