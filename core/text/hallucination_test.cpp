/*
 * Checks the phrase search on short segments with mixed case and surrounding text, then the length
 * limit from both sides.
 */
#include "core/text/hallucination.h"

#include <gtest/gtest.h>

#include <string>

namespace vorla::text {
namespace {

// `phrase` padded with "æ" on the left to `length` characters (twice as many bytes).
std::string padded_to(std::string_view phrase, std::size_t length) {
  std::string text;
  // The count starts at the phrase's bytes, which equal its characters only for ASCII phrases. "
  // undertekst" has 11, so a length of 60 puts 49 "æ" before it.
  for (std::size_t i = phrase.size(); i < length; ++i)
    text += "æ";
  return text.append(phrase);
}

TEST(HallucinationTest, SpotsSubtitleCreditsInShortSegments) {
  struct Case {
    std::string text;
    bool expected;
  };
  // "Teksting" alone does not match, because the list has it only with " av" or a colon after it.
  const Case cases[] = {
      {"Teksting av Nicolai Winther", true},
      {"Takk for at du så på!", true},
      {"Orvid Trask!", true},
      {" Tekstet av NRK", true},
      {"TEKSTING: Mira", true},
      {"Tekst: Per Ø.", true},
      {"Norsk tekst", true},
      {"Undertekster av ai-media", true},
      {"AI-Media", true},
      {"tekst", false},
      {"Teksting", false},
      {"Jeg skriver tekst i dag.", false},
      {"", false},
      {" \r\n ", false},
      {"😀 ...", false},
      {padded_to(" undertekst", 60), true},  // 60 characters, 110 bytes
      {padded_to(" undertekst", 61), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_hallucination(c.text), c.expected) << c.text;
}

TEST(HallucinationTest, LongSegmentsAreSpeech) {
  // The segment does contain a listed phrase, so the length alone makes the answer false.
  EXPECT_FALSE(is_hallucination(std::string(100'000, 'a') + " teksting av"));
}

}  // namespace
}  // namespace vorla::text
