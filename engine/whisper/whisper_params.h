#pragma once

#include <whisper.h>

#include <string>

#include "core/settings/language.h"

namespace vorla {

inline constexpr int MAX_WHISPER_THREADS = 8;
// Used when the number of online processors cannot be read.
inline constexpr int FALLBACK_WHISPER_THREADS = 4;
inline constexpr int WHISPER_BEAM_SIZE = 5;
// The voice-activity model runs hundreds of tiny graphs per recording; ggml starts a graph's
// worker threads afresh each time, which costs more than the small model gains from them.
inline constexpr int VOICE_ACTIVITY_THREADS = 1;

// Worker threads for `online_processors` (below 1 when unknown): one each, at most
// MAX_WHISPER_THREADS, FALLBACK_WHISPER_THREADS when unknown.
int whisper_thread_count(long online_processors);

// whisper_thread_count for the processors this process may run on (its affinity mask; the
// machine's online processors when the mask cannot be read).
int whisper_thread_count();

// How a model file is loaded: `use_gpu` as given, flash attention on, first GPU, no
// token-level timestamps.
whisper_context_params speech_context_params(bool use_gpu);

// Parameters of one transcription: beam search, the language, `prompt` as the initial prompt,
// and voice-activity detection with `vad_model_path` when that is not null. The result points
// into `prompt` and `vad_model_path`, which must outlive it.
whisper_full_params transcription_params(Language language, const std::string& prompt,
                                         const char* vad_model_path);

}  // namespace vorla
