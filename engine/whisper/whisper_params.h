#pragma once

#include <whisper.h>

#include <span>
#include <string>

#include "core/settings/language.h"
#include "core/util/processor_cores.h"

namespace vorla {

// ggml's workers wait for each other at every step of a graph by spinning, so one worker
// that the system puts aside for another program holds all the others up: on a busy machine
// more threads than this were measured slower, not faster.
inline constexpr int MAX_WHISPER_THREADS = 8;
// Used when the processors cannot be read.
inline constexpr int FALLBACK_WHISPER_THREADS = 4;
inline constexpr int WHISPER_BEAM_SIZE = 5;
// The voice-activity model runs hundreds of tiny graphs per recording; ggml starts a graph's
// worker threads afresh each time, which costs more than the small model gains from them.
inline constexpr int VOICE_ACTIVITY_THREADS = 1;

// Worker threads for transcribing on the logical processors `usable`: one per physical core
// they sit on (a second thread on a core's sibling mostly waits for the first), at most
// MAX_WHISPER_THREADS; FALLBACK_WHISPER_THREADS when the processors are not known.
int whisper_thread_count(std::span<const ProcessorCore> usable);

// whisper_thread_count for the processors this process may run on.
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
