/*
 * Gathers the settings that whisper.cpp is run with, for loading a model and for one
 * transcription. Both functions start from the library's defaults and overwrite chosen fields, so
 * fields not named here follow the library. The thread count comes from the processors available
 * when the parameters are made.
 */
#include "engine/whisper/whisper_params.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "engine/whisper/whisper_language.h"

namespace vorla {

int whisper_thread_count(long online_processors) {
  if (online_processors < 1)
    return FALLBACK_WHISPER_THREADS;
  // Compared as long before the cast, so a large count is cut to 8 before it becomes an int.
  return static_cast<int>(std::min<long>(online_processors, MAX_WHISPER_THREADS));
}

int whisper_thread_count() {
  // The processors this process may run on: taskset, a cgroup's cpuset or a container can
  // leave it fewer than the machine has online, and more threads than processors make
  // ggml's spinning workers wait on each other.
  cpu_set_t usable;
  // Fails where the kernel's mask does not fit cpu_set_t, on very large machines; the online count
  // then serves instead.
  if (sched_getaffinity(0, sizeof usable, &usable) == 0)
    return whisper_thread_count(CPU_COUNT(&usable));
  // sysconf gives -1 on failure, which the overload turns into the fallback of 4.
  return whisper_thread_count(sysconf(_SC_NPROCESSORS_ONLN));
}

whisper_context_params speech_context_params(bool use_gpu) {
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = use_gpu;
  params.flash_attn = true;
  params.gpu_device = 0;
  params.dtw_token_timestamps = false;
  params.dtw_aheads_preset = WHISPER_AHEADS_NONE;
  params.dtw_n_top = -1;
  params.dtw_aheads = {0, nullptr};
  params.dtw_mem_size = std::size_t{128} * 1024 * 1024;
  return params;
}

whisper_full_params transcription_params(Language language, const std::string& prompt,
                                         const char* vad_model_path) {
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
  params.beam_search.beam_size = WHISPER_BEAM_SIZE;
  params.beam_search.patience = -1.0f;
  params.n_threads = whisper_thread_count();
  params.translate = false;
  // Earlier transcriptions do not serve as context, so each recording stands alone.
  params.no_context = true;
  params.language = whisper_language_code(language).data();  // a literal, so NUL-terminated
  params.initial_prompt = prompt.c_str();
  params.suppress_blank = true;
  params.suppress_nst = true;
  params.temperature = 0.0f;
  // A decoding that fails the thresholds below is tried again at 0.2, 0.4 and so on up to 1.0.
  params.temperature_inc = 0.2f;
  params.entropy_thold = 2.4f;
  params.logprob_thold = -1.0f;
  params.no_speech_thold = 0.6f;

  // A null path switches detection off; the settings below then have no effect.
  params.vad = vad_model_path != nullptr;
  params.vad_model_path = vad_model_path;
  params.vad_params.threshold = 0.3f;
  params.vad_params.min_speech_duration_ms = 200;
  params.vad_params.min_silence_duration_ms = 100;
  // Speech is not split for its length alone.
  params.vad_params.max_speech_duration_s = std::numeric_limits<float>::max();
  params.vad_params.speech_pad_ms = 200;
  params.vad_params.samples_overlap = 0.1f;
  return params;
}

}  // namespace vorla
