// Two costs of a dictation's transcription beside what it would cost the other way, on the
// real voice-activity model and 11 s of real speech:
//
//   BM_VoiceActivity/kept              the engine's voice-activity step with the model loaded
//                                      once and kept (what the engine does);
//   BM_VoiceActivity/loaded_each_time  the same step loading the model from the disk first;
//   BM_VoiceActivity/load              the load alone, the difference of the two.
//   BM_Transcribe                      a whole transcription on the crafted test model, for
//                                      scale.
//   BM_Narration/at_info               the lines whisper.cpp writes while it transcribes
//                                      (recorded from one transcription), written to standard
//                                      error at information level, as before the engine
//                                      moved them to debug;
//   BM_Narration/at_debug              the same lines as the engine now logs them, with
//                                      SPDLOG_LEVEL=info: at debug level, so not written.
//
// Run with standard error where the program's log would go (a terminal, or a file).
#include <benchmark/benchmark.h>
#include <ggml.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/run_benchmarks.h"
#include "core/audio/audio_file.h"
#include "core/audio/to_mono_16k.h"
#include "core/util/log.h"
#include "engine/whisper/voice_activity.h"
#include "engine/whisper/whisper_engine.h"
#include "engine/whisper/whisper_log.h"
#include "engine/whisper/whisper_params.h"

namespace vorla::bench {
namespace {

const std::string kVoiceActivityModel =
    std::string(VORLA_SHARED_DIR) + "/fixtures/silero-vad-v6.2.0.bin";
const std::string kSpeechModel = std::string(VORLA_TEST_MODELS_DIR) + "/whisper-phrase.bin";

const std::vector<float>& speech() {
  static const std::vector<float> samples = [] {
    auto audio = read_audio_file(std::string(VORLA_SHARED_DIR) + "/fixtures/speech-en-16k.wav");
    return audio ? to_mono_16k(*audio) : std::vector<float>{};
  }();
  return samples;
}

whisper_vad_params voice_activity_params() {
  const std::string prompt;
  return transcription_params(Language::En, prompt, kVoiceActivityModel.c_str()).vad_params;
}

void BM_VoiceActivity_kept(benchmark::State& state) {
  const WhisperLogThreshold quiet(GGML_LOG_LEVEL_WARN);
  auto filter = VoiceActivityFilter::load(kVoiceActivityModel, VOICE_ACTIVITY_THREADS);
  if (!filter || speech().empty()) {
    state.SkipWithError("no voice-activity model or no speech");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(filter->speech_only(speech(), voice_activity_params()));
}
BENCHMARK(BM_VoiceActivity_kept)->Name("BM_VoiceActivity/kept")->Unit(benchmark::kMillisecond);

void BM_VoiceActivity_loaded_each_time(benchmark::State& state) {
  const WhisperLogThreshold quiet(GGML_LOG_LEVEL_WARN);
  for (auto _ : state) {
    auto filter = VoiceActivityFilter::load(kVoiceActivityModel, VOICE_ACTIVITY_THREADS);
    if (!filter || speech().empty()) {
      state.SkipWithError("no voice-activity model or no speech");
      return;
    }
    benchmark::DoNotOptimize(filter->speech_only(speech(), voice_activity_params()));
  }
}
BENCHMARK(BM_VoiceActivity_loaded_each_time)
    ->Name("BM_VoiceActivity/loaded_each_time")
    ->Unit(benchmark::kMillisecond);

void BM_VoiceActivity_load(benchmark::State& state) {
  const WhisperLogThreshold quiet(GGML_LOG_LEVEL_WARN);
  for (auto _ : state) {
    if (!VoiceActivityFilter::load(kVoiceActivityModel, VOICE_ACTIVITY_THREADS)) {
      state.SkipWithError("no voice-activity model");
      return;
    }
  }
}
BENCHMARK(BM_VoiceActivity_load)->Name("BM_VoiceActivity/load")->Unit(benchmark::kMillisecond);

std::shared_ptr<WhisperEngine> load_engine() {
  const WhisperLogThreshold quiet(GGML_LOG_LEVEL_WARN);
  auto engine = load_speech_engine(kSpeechModel, kVoiceActivityModel, false);
  return engine ? *engine : nullptr;
}

void BM_Transcribe(benchmark::State& state) {
  const auto engine = load_engine();
  if (!engine || !engine->transcribe(speech(), Language::En, {})) {  // loads the filter
    state.SkipWithError("the engine does not transcribe");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(engine->transcribe(speech(), Language::En, {}));
}
BENCHMARK(BM_Transcribe)->Unit(benchmark::kMillisecond);

// The texts the libraries log while one transcription runs (the model already loaded), each
// with its line end.
const std::vector<std::string>& narration() {
  static const std::vector<std::string> lines = [] {
    const auto engine = load_engine();
    std::vector<std::string> texts;
    if (!engine || !engine->transcribe(speech(), Language::En, {}))
      return texts;
    std::ostringstream log;
    configure_logging(*parse_log_filter("debug"),
                      std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
    (void)engine->transcribe(speech(), Language::En, {});
    configure_logging_from_environment();
    std::istringstream records(log.str());
    for (std::string line; std::getline(records, line);) {
      constexpr std::string_view kMarker = " vorla_engine::";
      if (const auto at = line.find(kMarker); at != std::string::npos)
        texts.push_back(line.substr(line.find(": ", at) + 2) + "\n");
    }
    return texts;
  }();
  return lines;
}

// Passes every line of the narration to the libraries' log callback, as they would.
void narrate(benchmark::State& state) {
  ggml_log_callback callback = nullptr;
  void* user_data = nullptr;
  ggml_log_get(&callback, &user_data);
  if (narration().empty() || callback == nullptr) {
    state.SkipWithError("no narration recorded");
    return;
  }
  for (auto _ : state) {
    for (const std::string& line : narration())
      callback(GGML_LOG_LEVEL_INFO, line.c_str(), user_data);
  }
  state.counters["lines"] = static_cast<double>(narration().size());
}

void BM_Narration_at_info(benchmark::State& state) {
  narrate(state);
}
BENCHMARK(BM_Narration_at_info)->Name("BM_Narration/at_info")->Unit(benchmark::kMicrosecond);

void BM_Narration_at_debug(benchmark::State& state) {
  const WhisperLogThreshold narration_at_debug(GGML_LOG_LEVEL_NONE, GGML_LOG_LEVEL_WARN);
  narrate(state);
}
BENCHMARK(BM_Narration_at_debug)->Name("BM_Narration/at_debug")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorla::bench

int main(int argc, char** argv) {
  vorla::configure_logging_from_environment();
  vorla::install_whisper_log_bridge();
  return vorla::bench::run_benchmarks(argc, argv);
}
