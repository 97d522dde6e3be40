/*
 * Measures how long whisper.cpp takes to encode a window and to decode one step, using a model
 * generated in memory. The bytes are built first and loaded into a context, and a state is made
 * from that context. The spectrogram must be set before the encoder runs, and the encoder must run
 * before the decoder, which reads the encoder's output from the state. A failure at any of these
 * stages returns an error, so a returned DeviceSpeed has both times filled in.
 */
#include "engine/whisper/speed_probe.h"

#include <whisper.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/speed/speech_work.h"
#include "engine/whisper/ggml_writer.h"
#include "engine/whisper/speech_backends.h"
#include "engine/whisper/whisper_file.h"
#include "engine/whisper/whisper_log.h"
#include "engine/whisper/whisper_params.h"

namespace vorla {
namespace {

using Clock = std::chrono::steady_clock;

// Token positions the decoder has room for. The probe runs 2 + 7 = 9 steps, so at five tokens a
// step it stops at position 45, well inside 448.
constexpr std::int32_t kTextContext = 448;
// The first pass of each graph is not timed: a graphics device compiles its pipelines
// then, and the processor touches its buffers for the first time.
constexpr int kUntimedSteps = 2;
// An odd count gives the median a true middle value: index 7 / 2 = 3, the fourth smallest.
constexpr int kTimedSteps = 7;

struct StateDeleter {
  void operator()(whisper_state* state) const { whisper_free_state(state); }
};

// The probe model as whisper.cpp reads it: PROBE_SHAPE with zero weights, a silent filter
// bank (the probe sets the spectrogram itself) and tokens without text.
std::string probe_model_file() {
  const WhisperFileHeader h{
      .n_vocab = PROBE_SHAPE.vocabulary,
      .n_audio_ctx = PROBE_AUDIO_CONTEXT,
      .n_audio_state = PROBE_SHAPE.state,
      .n_audio_head = PROBE_SHAPE.heads,
      .n_audio_layer = PROBE_SHAPE.layers,
      .n_text_ctx = kTextContext,
      .n_text_state = PROBE_SHAPE.state,
      .n_text_head = PROBE_SHAPE.heads,
      .n_text_layer = PROBE_SHAPE.layers,
      .n_mels = PROBE_SHAPE.mels,
      .ftype = whisper_q5_0_file_type(),
  };
  // whisper.cpp reads the model front to back, so the order of writing is fixed: header, mel
  // filters, vocabulary, tensors.
  std::ostringstream bytes;
  GgmlWriter out(bytes);
  write_whisper_header(out, h);
  // A real-valued FFT of 400 samples has 400 / 2 + 1 = 201 distinct frequency bins.
  constexpr std::int32_t frequency_bins = WHISPER_N_FFT / 2 + 1;
  out.i32(h.n_mels);
  out.i32(frequency_bins);
  out.zero_rows(GgmlWriter::Type::F32, frequency_bins, std::size_t(h.n_mels));
  out.i32(h.n_vocab);
  // A token is stored as its length and then its text, so a length of 0 is the whole entry.
  for (std::int32_t token = 0; token < h.n_vocab; ++token)
    out.u32(0);
  for (const WhisperFileTensor& tensor : neutral_whisper_tensors(h, GgmlWriter::Type::Q5_0))
    write_whisper_tensor(out, tensor);
  return std::move(bytes).str();
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy because nth_element reorders it. The list must not be empty; with an even count the
// upper of the two middle values is returned.
double median(std::vector<double> values) {
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::ranges::nth_element(values, middle);
  return *middle;
}

}  // namespace

Result<DeviceSpeed> probe_speech_speed(bool use_gpu, int threads) {
  load_speech_backends();
  // whisper.cpp narrates loading a model; the probe's model is of no interest to the log.
  const WhisperLogThreshold warnings_only(GGML_LOG_LEVEL_WARN);
  std::shared_ptr<whisper_context> context;
  {
    // The bytes are needed only while the loader runs, so this block frees them before any timing
    // starts.
    std::string file = probe_model_file();
    context.reset(whisper_init_from_buffer_with_params_no_state(file.data(), file.size(),
                                                                speech_context_params(use_gpu)),
                  whisper_free);
  }
  if (!context)
    return fail("whisper.cpp cannot load the speed probe's model");
  // Declared after the context so that it is destroyed first, while the context still exists.
  const std::unique_ptr<whisper_state, StateDeleter> state(whisper_init_state(context.get()));
  if (!state)
    return fail("whisper.cpp cannot make a state for the speed probe's model");
  whisper_context* ctx = context.get();

  // The encoder's second convolution has a stride of 2, so each audio position takes two
  // spectrogram frames.
  const std::vector<float> silence(std::size_t(2 * PROBE_AUDIO_CONTEXT * PROBE_SHAPE.mels), 0.0f);
  if (whisper_set_mel_with_state(ctx, state.get(), silence.data(), 2 * PROBE_AUDIO_CONTEXT,
                                 PROBE_SHAPE.mels) != 0)
    return fail("whisper.cpp refuses the speed probe's spectrogram");

  DeviceSpeed speed;
  // The second pass overwrites the time of the first, so only the warmed-up run is reported.
  for (int pass = 0; pass < 2; ++pass) {
    const auto start = Clock::now();
    if (whisper_encode_with_state(ctx, state.get(), 0, threads) != 0)
      return fail("the speed probe's encoder failed");
    speed.encode_ms = ms_since(start);
  }

  std::array<whisper_token, DECODER_BEAMS> tokens;
  std::iota(tokens.begin(), tokens.end(), 0);
  std::vector<double> steps;
  for (int step = 0; step < kUntimedSteps + kTimedSteps; ++step) {
    const auto start = Clock::now();
    // The third argument before the threads is the number of tokens already decoded. Each step
    // continues where the last one ended: with five beams, step 3 starts at position 15.
    if (whisper_decode_with_state(ctx, state.get(), tokens.data(), DECODER_BEAMS,
                                  step * DECODER_BEAMS, threads) != 0)
      return fail("the speed probe's decoder failed");
    if (step >= kUntimedSteps)
      steps.push_back(ms_since(start));
  }
  speed.step_ms = median(std::move(steps));
  return speed;
}

}  // namespace vorla
