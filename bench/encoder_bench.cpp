// Whisper's encoder over one full 30 s window, on a crafted model of "small"'s real dimensions
// and q5_0 matrices (speed does not depend on the weights), on the processor beside the first
// graphics device. The model is written once into the build tree. Where ggml finds no
// graphics device, GGML_VK_VISIBLE_DEVICES=0 lets it take Mesa's software driver
// (lavapipe), whose figure is for the record only: it runs on the same processor.

#include <benchmark/benchmark.h>
#include <whisper.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/released_models.h"
#include "engine/whisper/speech_backends.h"
#include "engine/whisper/whisper_params.h"

namespace vorla {
namespace {

struct ContextDeleter {
  void operator()(whisper_context* context) const { whisper_free(context); }
};
struct StateDeleter {
  void operator()(whisper_state* state) const { whisper_free_state(state); }
};

// Arg 0: the processor; arg 1: the first graphics device.
void BM_EncodeThirtySeconds(benchmark::State& state) {
  const bool use_gpu = state.range(0) == 1;
  load_speech_backends();
  const auto device = speech_graphics_device();
  if (use_gpu && !device) {
    state.SkipWithError("no graphics device (GGML_VK_VISIBLE_DEVICES=0 takes lavapipe)");
    return;
  }
  const auto model = bench::released_model_file(bench::SMALL_MODEL);
  if (!model) {
    state.SkipWithError(model.error().display().c_str());
    return;
  }
  const std::unique_ptr<whisper_context, ContextDeleter> context(
      whisper_init_from_file_with_params_no_state(model->c_str(), speech_context_params(use_gpu)));
  const std::unique_ptr<whisper_state, StateDeleter> whisper(
      context ? whisper_init_state(context.get()) : nullptr);
  if (!whisper) {
    state.SkipWithError("whisper.cpp cannot load the model");
    return;
  }

  std::mt19937 random(1);
  std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
  std::vector<float> audio(30 * WHISPER_SAMPLE_RATE);
  for (float& sample : audio)
    sample = noise(random);
  const int threads = whisper_thread_count();
  whisper_pcm_to_mel_with_state(context.get(), whisper.get(), audio.data(),
                                static_cast<int>(audio.size()), threads);
  // The first pass compiles the graphics device's pipelines; it is not counted.
  whisper_encode_with_state(context.get(), whisper.get(), 0, threads);

  for (auto _ : state) {
    if (whisper_encode_with_state(context.get(), whisper.get(), 0, threads) != 0) {
      state.SkipWithError("the encoder failed");
      return;
    }
  }
  state.SetLabel(use_gpu ? device->description
                         : "processor, " + std::to_string(threads) + " threads");
}
BENCHMARK(BM_EncodeThirtySeconds)
    ->ArgName("graphics")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vorla
