#pragma once

#include <whisper.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/pipeline/speech_engine.h"
#include "core/util/error.h"
#include "engine/whisper/voice_activity.h"

namespace vorla {

// Shorter recordings are padded with silence to this many samples first.
inline constexpr std::size_t MIN_TRANSCRIBE_SAMPLES = 19200;

// A whisper.cpp model with the one state it transcribes with. Transcriptions take turns.
class WhisperEngine final : public SpeechEngine {
 public:
  WhisperEngine(std::shared_ptr<whisper_context> context, whisper_state* state,
                std::optional<std::string> vad_model_path);

  Result<Transcript> transcribe(std::span<const float> samples, Language language,
                                std::span<const std::string> vocabulary) override;

 private:
  struct FreeState {
    void operator()(whisper_state* state) const { whisper_free_state(state); }
  };

  // Runs whisper.cpp over `samples` and returns the segments' texts; holds `state_mutex_`.
  Result<std::vector<std::string>> recognise(std::span<const float> samples,
                                             const whisper_full_params& params);

  const std::shared_ptr<whisper_context> context_;
  const std::optional<std::string> vad_model_path_;

  std::mutex state_mutex_;
  // Guarded by state_mutex_:
  std::unique_ptr<whisper_state, FreeState> state_;
  std::optional<VoiceActivityFilter> vad_;  // loaded on first use, like whisper_full() does
  bool poisoned_ = false;                   // an exception left a transcription half done
};

// Loads a model file. `vad_model_path` is the voice-activity model that transcriptions will
// use, if any; `use_gpu` off keeps whisper.cpp on the processor.
Result<std::shared_ptr<WhisperEngine>> load_speech_engine(std::string_view model_path,
                                                          std::optional<std::string> vad_model_path,
                                                          bool use_gpu);

}  // namespace vorla
