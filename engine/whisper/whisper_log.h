#pragma once

#include <ggml.h>

namespace vorla {

// Routes whisper.cpp's messages to the logger "vorla_engine::whisper" and ggml's to
// "vorla_engine::ggml", each at its own level, a line per message. Installs the callbacks
// the first time it is called; later calls do nothing.
void install_whisper_log_bridge();

// While it lives, the bridge drops the libraries' messages below `lowest` that come from
// this thread: for work whose narration is noise, such as reading a vocabulary file.
class WhisperLogThreshold {
 public:
  explicit WhisperLogThreshold(ggml_log_level lowest);
  ~WhisperLogThreshold();
  WhisperLogThreshold(const WhisperLogThreshold&) = delete;
  WhisperLogThreshold& operator=(const WhisperLogThreshold&) = delete;

 private:
  ggml_log_level before_;
};

}  // namespace vorla
