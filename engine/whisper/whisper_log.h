#pragma once

#include <ggml.h>

namespace vorla {

// Routes whisper.cpp's messages to the logger "vorla_engine::whisper" and ggml's to
// "vorla_engine::ggml", each at its own level, a line per message. Installs the callbacks
// the first time it is called; later calls do nothing.
void install_whisper_log_bridge();

// While it lives, the bridge drops the libraries' messages below `lowest` that come from
// this thread, and logs those from `lowest` up to below `own_level_from` at debug level:
// for work whose narration is noise, such as reading a vocabulary file (errors only), or
// repeats with every use, such as a transcription (information at debug level; warnings
// and errors as they are).
class WhisperLogThreshold {
 public:
  explicit WhisperLogThreshold(ggml_log_level lowest,
                               ggml_log_level own_level_from = GGML_LOG_LEVEL_NONE);
  ~WhisperLogThreshold();
  WhisperLogThreshold(const WhisperLogThreshold&) = delete;
  WhisperLogThreshold& operator=(const WhisperLogThreshold&) = delete;

 private:
  ggml_log_level lowest_before_;
  ggml_log_level own_level_from_before_;
};

}  // namespace vorla
