#pragma once

#include <whisper.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/util/error.h"

namespace vorla {

// A loaded Silero voice-activity model that cuts a recording down to its speech.
//
// whisper_full() runs this step itself, but whisper_full_with_state() (which lets an engine
// keep its own state) skips it silently, so the engine runs it here the same way.
class VoiceActivityFilter {
 public:
  static Result<VoiceActivityFilter> load(const std::string& model_path, int threads);

  // The speech segments of `samples` in order, each but the last extended by the overlap
  // and followed by 0.1 s of silence, as whisper_full() would pass them on. Empty when
  // there is no speech.
  Result<std::vector<float>> speech_only(std::span<const float> samples,
                                         const whisper_vad_params& params);

 private:
  struct Free {
    void operator()(whisper_vad_context* context) const { whisper_vad_free(context); }
  };
  explicit VoiceActivityFilter(whisper_vad_context* context) : context_(context) {}

  std::unique_ptr<whisper_vad_context, Free> context_;
};

}  // namespace vorla
