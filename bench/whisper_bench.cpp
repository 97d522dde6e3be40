// The speech engine against a bare whisper_full_with_state call on the same crafted model,
// the same parameters and the same three seconds of audio: the time our wrapper adds (prompt,
// copy and padding, lock, segment text, joining and filtering) and the peak memory of loading
// and transcribing, each side measured in a child process of its own (this program, started
// again to do one side's work); and, on real speech,
// the time of a transcription and the processor time the program burns while it waits
// after one, which worker threads that spin instead of sleeping would drive up.
#include <benchmark/benchmark.h>
#include <whisper.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/peak_memory.h"
#include "bench/process_cpu_time.h"
#include "bench/run_benchmarks.h"
#include "bench/spawned_command.h"
#include "core/audio/audio_file.h"
#include "core/audio/to_mono_16k.h"
#include "engine/whisper/speech_backends.h"
#include "engine/whisper/whisper_engine.h"
#include "engine/whisper/whisper_language.h"
#include "engine/whisper/whisper_params.h"

namespace {

using namespace vorla;

const std::string kModel = std::string(VORLA_TEST_MODELS_DIR) + "/whisper-phrase.bin";
const std::vector<float> kAudio(3 * 16000, 0.0f);

struct BareWhisper {
  whisper_context* context = nullptr;
  whisper_state* state = nullptr;

  BareWhisper() {
    load_speech_backends();
    context =
        whisper_init_from_file_with_params_no_state(kModel.c_str(), speech_context_params(false));
    state = context ? whisper_init_state(context) : nullptr;
  }
  ~BareWhisper() {
    whisper_free_state(state);
    whisper_free(context);
  }

  int transcribe(const std::string& prompt) {
    const whisper_full_params params = transcription_params(Language::No, prompt, nullptr);
    return whisper_full_with_state(context, state, params, kAudio.data(),
                                   static_cast<int>(kAudio.size()));
  }
};

void quiet_logs() {
  whisper_log_set([](ggml_log_level, const char*, void*) {}, nullptr);
}

// The child's side of the peak-memory benchmarks: `whisper_bench --peak-memory-of bare`
// loads and transcribes with bare whisper.cpp, `... engine` with the speech engine.
constexpr std::string_view PEAK_MEMORY_OF = "--peak-memory-of";

bool load_and_transcribe(std::string_view side) {
  quiet_logs();
  if (side == "bare") {
    BareWhisper whisper;
    return whisper.state != nullptr && whisper.transcribe(initial_prompt(Language::No, {})) == 0;
  }
  if (side != "engine")
    return false;
  auto engine = load_speech_engine(kModel, std::nullopt, false);
  return engine && (*engine)->transcribe(kAudio, Language::No, {}).has_value();
}

// Runs one side's work in a child process and reports the child's peak resident set in MiB.
void report_child_peak_memory(benchmark::State& state, const std::string& side) {
  for (auto _ : state) {
    const bench::CommandRun run =
        bench::run_measured({"/proc/self/exe", std::string(PEAK_MEMORY_OF), side});
    if (!run.succeeded) {
      state.SkipWithError("the child failed");
      return;
    }
    state.counters["peak_rss_MiB"] = bench::in_mib(run.peak_rss_kib);
  }
}

void BM_PeakMemoryBare(benchmark::State& state) {
  report_child_peak_memory(state, "bare");
}

void BM_PeakMemoryEngine(benchmark::State& state) {
  report_child_peak_memory(state, "engine");
}
BENCHMARK(BM_PeakMemoryBare)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryEngine)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareWhisperFull(benchmark::State& state) {
  quiet_logs();
  BareWhisper whisper;
  const std::string prompt = initial_prompt(Language::No, {});
  for (auto _ : state) {
    if (whisper.transcribe(prompt) != 0)
      state.SkipWithError("whisper_full_with_state failed");
    benchmark::DoNotOptimize(whisper_full_get_segment_text_from_state(whisper.state, 0));
  }
}
BENCHMARK(BM_BareWhisperFull)->Unit(benchmark::kMillisecond)->MinTime(10.0);

void BM_WhisperEngineTranscribe(benchmark::State& state) {
  auto engine = load_speech_engine(kModel, std::nullopt, false);
  if (!engine) {
    state.SkipWithError(engine.error().display().c_str());
    return;
  }
  quiet_logs();
  for (auto _ : state) {
    auto transcript = (*engine)->transcribe(kAudio, Language::No, {});
    if (!transcript)
      state.SkipWithError(transcript.error().display().c_str());
    benchmark::DoNotOptimize(transcript);
  }
}
BENCHMARK(BM_WhisperEngineTranscribe)->Unit(benchmark::kMillisecond)->MinTime(10.0);

// Four seconds of real speech, and the real voice-activity model, as a dictation has them.
const std::string kSpeech = std::string(VORLA_SHARED_DIR) + "/fixtures/speech-en-16k.wav";
const std::string kVoiceActivityModel =
    std::string(VORLA_SHARED_DIR) + "/fixtures/silero-vad-v6.2.0.bin";

// One transcription of the speech, then two seconds of waiting: `transcribe_ms` is the
// transcription's time, `idle_cpu_ms` the processor time all threads used while the program
// only waited. With the argument 1 the voice-activity model runs first, as in a dictation.
void BM_CpuAfterTranscription(benchmark::State& state) {
  const bool voice_activity = state.range(0) == 1;
  auto engine = load_speech_engine(
      kModel, voice_activity ? std::optional(kVoiceActivityModel) : std::nullopt, false);
  auto audio = read_audio_file(kSpeech);
  if (!engine || !audio) {
    state.SkipWithError("cannot load the model or the speech");
    return;
  }
  std::vector<float> speech = to_mono_16k(std::move(*audio));
  speech.resize(std::min<std::size_t>(speech.size(), 4 * 16000));
  quiet_logs();
  double transcribe_ms = 0;
  double idle_cpu_ms = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    auto transcript = (*engine)->transcribe(speech, Language::No, {});
    if (!transcript)
      state.SkipWithError(transcript.error().display().c_str());
    const auto transcribed = std::chrono::steady_clock::now();
    const auto cpu_before_wait = bench::process_cpu_time();
    std::this_thread::sleep_until(transcribed + std::chrono::seconds(2));
    const auto idle_cpu = bench::process_cpu_time() - cpu_before_wait;
    transcribe_ms += std::chrono::duration<double, std::milli>(transcribed - started).count();
    idle_cpu_ms += std::chrono::duration<double, std::milli>(idle_cpu).count();
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["transcribe_ms"] = transcribe_ms / runs;
  state.counters["idle_cpu_ms"] = idle_cpu_ms / runs;
}
BENCHMARK(BM_CpuAfterTranscription)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1] == PEAK_MEMORY_OF)
    return load_and_transcribe(argv[2]) ? 0 : 1;
  return bench::run_benchmarks(argc, argv);
}
