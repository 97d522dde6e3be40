#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/settings/language.h"
#include "core/util/error.h"

namespace vorla {

// The result of one transcription.
struct Transcript {
  std::string text;  // UTF-8, possibly empty
  // Length of the submitted recording (before any padding).
  double audio_seconds = 0.0;
  // Wall time of the call.
  std::uint64_t transcribe_ms = 0;
};

// Turns a recording into text. Shared by reference counting; safe to call from several
// threads at once (calls may be serialised).
class SpeechEngine {
 public:
  virtual ~SpeechEngine() = default;

  // `samples` are mono at 16 000 per second; `vocabulary` holds trimmed, non-empty terms
  // that the recogniser should favour.
  virtual Result<Transcript> transcribe(std::span<const float> samples, Language language,
                                        std::span<const std::string> vocabulary) = 0;
};

}  // namespace vorla
