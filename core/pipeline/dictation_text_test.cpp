/*
 * Drives transcribe_and_clean with a scripted recogniser and a formatter that appends the
 * vocabulary it receives. The engine records its arguments, the cleaned text shows the formatter's
 * terms, and a counter in the callback shows how often a formatter was chosen. Together they check
 * that both steps get the same terms and that cleanup is skipped when there are no words.
 */
#include "core/pipeline/dictation_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

using ::testing::ElementsAre;

// Answers with `text` (or fails with `failure`) and keeps what it was asked.
class ScriptedEngine final : public SpeechEngine {
 public:
  Result<Transcript> transcribe(std::span<const float> samples, Language language,
                                std::span<const std::string> vocabulary) override {
    // Recorded before the failure is looked at, so that a failing call leaves its arguments too.
    heard_samples = samples.size();
    heard_language = language;
    // Copied, because the span refers to a list that is gone once transcribe_and_clean returns.
    heard_terms.assign(vocabulary.begin(), vocabulary.end());
    if (failure)
      return fail(*failure);
    return Transcript{text, 1.0, 42};
  }

  // Empty unless a test sets it, so an untouched engine reports a recording without words.
  std::string text;
  std::optional<std::string> failure;
  std::size_t heard_samples = 0;
  Language heard_language = Language::No;
  std::vector<std::string> heard_terms;
};

// Writes the request's vocabulary after the text, so that a test sees what it was given.
class EchoFormatter final : public TextFormatter {
 public:
  std::string_view name() const override { return "ekko"; }
  Result<std::string> format(std::string_view text, const FormatRequest& request) const override {
    std::string answer(text);
    for (const auto& term : request.vocabulary)
      answer += " " + term;
    return answer;
  }
};

TEST(DictationTextTest, TheVocabularySteersBothStepsAndTheChosenFormatterCleans) {
  ScriptedEngine engine;
  engine.text = "hei på deg Kari";
  int chosen = 0;
  const std::vector<float> samples(16'000, 0.1f);
  // Stray spaces and empty entries surround the terms; only Kari and Oslo may reach the engine.
  const auto text = transcribe_and_clean(engine, samples, Language::Nn, " Kari ,  Oslo,, ", [&] {
    ++chosen;
    return std::make_shared<const EchoFormatter>();
  });
  ASSERT_TRUE(text) << text.error().display();
  EXPECT_EQ(engine.heard_samples, 16'000u);
  EXPECT_EQ(engine.heard_language, Language::Nn);
  EXPECT_THAT(engine.heard_terms, ElementsAre("Kari", "Oslo"));
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(text->transcript.text, "hei på deg Kari");
  EXPECT_EQ(text->transcript.transcribe_ms, 42u);
  // The first Kari is the transcript's own; the echoed terms Kari and Oslo follow it.
  EXPECT_EQ(text->cleaned.text, "hei på deg Kari Kari Oslo");
}

TEST(DictationTextTest, NoWordsNeedNoCleanupAndAFailureSaysSo) {
  ScriptedEngine engine;
  int chosen = 0;
  const auto choose = [&] {
    ++chosen;
    return std::make_shared<const EchoFormatter>();
  };
  const auto silent = transcribe_and_clean(engine, {}, Language::No, "", choose);
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->cleaned.text, "");
  EXPECT_EQ(chosen, 0);

  // The same engine now fails. The counter is not reset, so it must still be 0 after both calls.
  engine.failure = "ingen modell";
  const auto failed = transcribe_and_clean(engine, {}, Language::No, "", choose);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "Transkripsjonen feilet. ingen modell");
  EXPECT_EQ(chosen, 0);
}

}  // namespace
}  // namespace vorla
