/*
 * Maps the dictation language to what whisper.cpp needs: a language code and a prompt in that
 * language. initial_prompt builds on language_prompt and appends the user's vocabulary, so that
 * the recogniser sees the terms as earlier text.
 */
#include "engine/whisper/whisper_language.h"

#include <algorithm>

#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger whisper_log{"vorla_engine::whisper"};

}  // namespace

std::string_view whisper_language_code(Language language) {
  switch (language) {
    case Language::No:
      return "no";
    case Language::Nn:
      return "nn";
    case Language::En:
      return "en";
  }
  // Reached only by a value outside the three cases, which then counts as Norwegian.
  return "no";
}

std::string_view language_prompt(Language language) {
  switch (language) {
    case Language::No:
      return "Dette er diktert tekst på norsk, med dialekt, skrevet på korrekt bokmål.";
    case Language::Nn:
      return "Dette er diktert tekst på norsk, med dialekt, skriven på korrekt nynorsk.";
    case Language::En:
      return "This is dictated text, written in correct English.";
  }
  return language_prompt(Language::No);
}

std::string initial_prompt(Language language, std::span<const std::string> vocabulary) {
  std::string prompt(language_prompt(language));
  if (vocabulary.empty())
    return prompt;
  prompt += " Ord: ";
  bool dropped_nul = false;
  for (std::size_t i = 0; i < vocabulary.size(); ++i) {
    if (i > 0)
      prompt += ", ";
    const std::string& term = vocabulary[i];
    // Only noted here, so that many affected terms give one warning after the loop. The term
    // itself is not logged.
    dropped_nul |= term.find('\0') != std::string::npos;
    // A term of nothing but NULs becomes empty, yet keeps its separator.
    std::copy_if(term.begin(), term.end(), std::back_inserter(prompt),
                 [](char c) { return c != '\0'; });
  }
  prompt += '.';
  if (dropped_nul)
    whisper_log->warn("dropped NUL characters from vocabulary terms");
  return prompt;
}

}  // namespace vorla
