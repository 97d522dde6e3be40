#pragma once

#include <whisper.h>

namespace vorla::bench {

// One of whisper.cpp's timed phases: its time summed over its runs.
struct WhisperPhase {
  double total_ms = 0;
  int runs = 0;
};

// whisper.cpp's own account of the transcriptions since whisper_reset_timings. The counts
// are tokens, not calls, for `batch` (2 to 15 tokens at once: beams side by side) and
// `prompt` (16 or more); `single` counts one-token calls.
struct WhisperTimings {
  double mel_ms = 0;
  WhisperPhase sample, encode, single, batch, prompt;
  int fallbacks = 0;
};

// Reads the timings of the state that `context` owns from what whisper_print_timings writes,
// the only place whisper.cpp shows the counts. Leaves whisper.cpp's log dropped.
WhisperTimings read_whisper_timings(whisper_context* context);

}  // namespace vorla::bench
