#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "core/pipeline/format_text.h"
#include "core/pipeline/speech_engine.h"
#include "core/pipeline/text_formatter.h"
#include "core/settings/language.h"
#include "core/util/clock.h"
#include "core/util/error.h"

namespace vorla {

// What a dictation's recording became: the recogniser's words and their cleaned text.
struct DictationText {
  Transcript transcript;
  CleanupResult cleaned;  // empty when the recogniser heard no words
};

// Called as the cleanup begins, when there are words to clean; gives the formatter to use.
using ChooseFormatter = std::function<std::shared_ptr<const TextFormatter>()>;

// The text work of one dictation, shared by the app and the command line: the vocabulary's
// terms steer the recogniser, and the chosen formatter cleans its words. A failed
// recognition is "Transkripsjonen feilet. " and its cause.
Result<DictationText> transcribe_and_clean(SpeechEngine& engine, std::span<const float> samples,
                                           Language language, std::string_view vocabulary,
                                           const ChooseFormatter& choose_formatter,
                                           const Clock& clock = real_clock());

}  // namespace vorla
