/*
 * Runs one recording through recognition and then cleanup, with the vocabulary split into terms
 * once and passed to both steps. A failed recognition or an empty text returns early, before
 * choose_formatter is called.
 */
#include "core/pipeline/dictation_text.h"

#include <string>
#include <vector>

#include "core/settings/vocabulary.h"

namespace vorla {

Result<DictationText> transcribe_and_clean(SpeechEngine& engine, std::span<const float> samples,
                                           Language language, std::string_view vocabulary,
                                           const ChooseFormatter& choose_formatter,
                                           const Clock& clock) {
  const std::vector<std::string> terms = vocabulary_terms(vocabulary);
  auto transcript = engine.transcribe(samples, language, terms);
  if (!transcript)
    return fail("Transkripsjonen feilet. " + transcript.error().display());
  if (transcript->text.empty())
    return DictationText{std::move(*transcript), {}};
  // The pointer keeps the formatter alive through the cleanup and must not be null.
  const std::shared_ptr<const TextFormatter> formatter = choose_formatter();
  CleanupResult cleaned = format_text(*formatter, transcript->text, terms, language, clock);
  // The transcript is moved only now, because format_text reads its text through a view.
  return DictationText{std::move(*transcript), std::move(cleaned)};
}

}  // namespace vorla
