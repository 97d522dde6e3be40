#include "core/pipeline/answer_check.h"

#include <gtest/gtest.h>

#include <string>

namespace vorla {
namespace {

TEST(UnwrapAnswerTest, TrimsAndRemovesOneWrappingOfEachQuotePair) {
  struct Case {
    std::string_view answer, expected;
  };
  const Case cases[] = {
      {"  Hei.\r\n", "Hei."},
      {"\"Hei.\"", "Hei."},
      {"«Hei.»", "Hei."},
      {"“Hei.”", "Hei."},
      {"\u00A0« Hei. »\u3000", "Hei."},
      {"\"«Hei.»\"", "Hei."},        // outer pair first, then the inner
      {"«\"Hei.\"»", "\"Hei.\""},    // straight quotes were tried before the guillemets
      {"\"\"Hei.\"\"", "\"Hei.\""},  // each pair once
      {"«Hei.", "«Hei."},
      {"Han sa «ja»", "Han sa «ja»"},
      {"\"", "\""},  // a lone quote is not a wrapping
      {"\"\"", ""},
      {"«»", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(unwrap_answer(c.answer), c.expected) << c.answer;
}

TEST(PlausibleAnswerTest, BoundsTheAnswerByTheTranscriptLength) {
  struct Case {
    std::size_t transcript_chars;
    std::size_t answer_chars;
    bool expected;
  };
  const Case cases[] = {
      {10, 30, true},  {10, 31, false}, {0, 1, true},    {0, 20, true},   {0, 21, false},
      {19, 39, true},  {19, 40, false}, {19, 1, true},   {20, 10, true},  {20, 9, false},
      {20, 50, true},  {20, 51, false}, {40, 20, true},  {40, 19, false}, {40, 80, true},
      {40, 81, false}, {41, 20, true},  {41, 19, false}, {41, 81, true},  {41, 82, false},
  };
  for (const auto& c : cases) {
    // "ø" is two bytes: the bounds are on characters.
    std::string answer;
    for (std::size_t i = 0; i < c.answer_chars; ++i)
      answer += "ø";
    EXPECT_EQ(is_plausible_answer(c.transcript_chars, answer), c.expected)
        << c.transcript_chars << " → " << c.answer_chars;
  }
  EXPECT_FALSE(is_plausible_answer(0, ""));
  EXPECT_FALSE(is_plausible_answer(5, ""));
}

}  // namespace
}  // namespace vorla
