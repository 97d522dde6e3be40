/*
 * Compares whole prompts and codes with literal text, so any change of wording, separator or full
 * stop shows up here. The cases go from no vocabulary through ordinary terms to terms with NUL
 * characters.
 */
#include "engine/whisper/whisper_language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla {
namespace {

TEST(WhisperLanguageTest, CodesAndPromptsPerLanguage) {
  EXPECT_EQ(whisper_language_code(Language::No), "no");
  EXPECT_EQ(whisper_language_code(Language::Nn), "nn");
  EXPECT_EQ(whisper_language_code(Language::En), "en");
  EXPECT_EQ(initial_prompt(Language::No, {}),
            "Dette er diktert tekst på norsk, med dialekt, skrevet på korrekt bokmål.");
  EXPECT_EQ(initial_prompt(Language::Nn, {}),
            "Dette er diktert tekst på norsk, med dialekt, skriven på korrekt nynorsk.");
  EXPECT_EQ(initial_prompt(Language::En, {}), "This is dictated text, written in correct English.");
}

TEST(WhisperLanguageTest, VocabularyFollowsThePrompt) {
  const std::vector<std::string> terms = {"Oslo", "Bergen"};
  EXPECT_EQ(initial_prompt(Language::En, terms),
            "This is dictated text, written in correct English. Ord: Oslo, Bergen.");
  // A single term gets the full stop but no comma.
  const std::vector<std::string> one = {"Kubernetes"};
  EXPECT_EQ(initial_prompt(Language::No, one),
            "Dette er diktert tekst på norsk, med dialekt, skrevet på korrekt bokmål. Ord: "
            "Kubernetes.");
}

TEST(WhisperLanguageTest, NulCharactersAreDroppedNotTruncating) {
  // The lengths are given because a string made from a plain literal would end at the NUL. Ten
  // counts the NUL and the nine letters of the name.
  const std::vector<std::string> terms = {std::string("Tr\0ondheim", 10), std::string(1, '\0'),
                                          "Bodø"};
  const std::string prompt = initial_prompt(Language::En, terms);
  // The second term was a lone NUL, so nothing is left between its two commas.
  EXPECT_EQ(prompt, "This is dictated text, written in correct English. Ord: Trondheim, , Bodø.");
  EXPECT_EQ(prompt.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace vorla
