// The time from letting go of the key to the text, on the processor, at the catalogue's real
// model sizes: `transcribe_and_clean` over the speech engine (ours) beside a bare whisper_full
// with the same parameters (bare), on 10 s of real speech with the real voice-activity model.
// Each side runs in a child process of its own (this program, started again), which reports
// its times; the parent adds the child's peak memory.
//
// The models are crafted to say one sentence of 41 tokens whatever they hear, with five beams
// searching side by side as with a real model, so both sides decode what a dictated sentence
// needs. The bare side gives whisper.cpp's own phase times: encoder, prompt, and the cost of
// one decoder step (all beams), and from them the time of a 40-token sentence (`est40_ms`);
// ours gets the same correction from its measured time. `fitted` is not the app's path: the
// bare call with the encoder's window cut to the 10 s of audio (whisper's `audio_ctx`).
//
//   speech_path_bench --measure ours|bare|fitted MODEL [THREADS]
//       one side's run, reported on standard output as "name value" lines; THREADS
//       replaces the app's thread count on the bare sides
#include <benchmark/benchmark.h>
#include <whisper.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/child_report.h"
#include "bench/release_to_text.h"
#include "bench/released_models.h"
#include "bench/run_benchmarks.h"
#include "bench/whisper_timings.h"
#include "engine/whisper/speech_backends.h"
#include "engine/whisper/whisper_language.h"
#include "engine/whisper/whisper_params.h"

namespace {

using namespace vorla;
using Clock = std::chrono::steady_clock;
using bench::Report;

const std::string kVoiceActivityModel =
    std::string(VORLA_SHARED_DIR) + "/fixtures/silero-vad-v6.2.0.bin";
// The encoder's positions for 10 s of audio: whisper's window holds 1500 for 30 s.
constexpr int kFittedAudioContext = 500;
constexpr int kSentenceTokens = 40;
constexpr std::string_view MEASURE = "--measure";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Result<Report> measure_ours(const std::string& model, std::span<const float> speech) {
  return Report{{"release_ms", VORLA_TRY(bench::release_to_text_ms(model, speech))}};
}

struct ContextDeleter {
  void operator()(whisper_context* context) const { whisper_free(context); }
};

Result<Report> measure_bare(const std::string& model, std::span<const float> speech, bool fitted,
                            std::optional<int> threads) {
  load_speech_backends();
  const std::unique_ptr<whisper_context, ContextDeleter> context(
      whisper_init_from_file_with_params(model.c_str(), speech_context_params(false)));
  if (!context)
    return fail("whisper.cpp cannot load " + model);
  const std::string prompt = initial_prompt(Language::No, {});
  whisper_full_params params =
      transcription_params(Language::No, prompt, kVoiceActivityModel.c_str());
  if (fitted)
    params.audio_ctx = kFittedAudioContext;
  if (threads)
    params.n_threads = *threads;

  whisper_reset_timings(context.get());
  const auto start = Clock::now();
  if (whisper_full(context.get(), params, speech.data(), static_cast<int>(speech.size())) != 0)
    return fail("whisper_full failed");
  const double release_ms = ms_since(start);
  const bench::WhisperTimings timings = bench::read_whisper_timings(context.get());
  const std::string said = whisper_full_n_segments(context.get()) == 1
                               ? whisper_full_get_segment_text(context.get(), 0)
                               : "";
  if (said != std::string(" ") + bench::BENCH_SENTENCE)
    return fail("the model said \"" + said + "\"");

  // Each sampled token is one step of the decoder over the beams side by side.
  const int steps = whisper_full_n_tokens(context.get(), 0);
  const double decoding_ms = timings.single.total_ms + timings.batch.total_ms;
  const double step_ms = decoding_ms / steps;
  return Report{
      {"release_ms", release_ms},
      {"threads", params.n_threads},
      {"mel_ms", timings.mel_ms},
      {"encode_ms", timings.encode.total_ms},
      {"prompt_ms", timings.prompt.total_ms},
      {"sample_ms", timings.sample.total_ms},
      {"decode_ms", decoding_ms},
      {"steps", steps},
      {"beam_tokens", timings.single.runs + timings.batch.runs},
      {"fallbacks", timings.fallbacks},
      {"step_ms", step_ms},
      {"est40_ms", release_ms - decoding_ms + kSentenceTokens * step_ms},
  };
}

// The child's side: measures and prints its report.
int measure(std::string_view side, const std::string& model, std::optional<int> threads) {
  whisper_log_set([](ggml_log_level, const char*, void*) {}, nullptr);
  auto speech = bench::ten_seconds_of_speech();
  if (!speech) {
    std::fprintf(stderr, "%s\n", speech.error().display().c_str());
    return 1;
  }
  auto report = side == "ours" ? measure_ours(model, *speech)
                               : measure_bare(model, *speech, side == "fitted", threads);
  if (!report) {
    std::fprintf(stderr, "%s: %s\n", std::string(side).c_str(), report.error().display().c_str());
    return 1;
  }
  bench::print_report(*report);
  return 0;
}

// The parent's side: one side on one model in a child, its report as counters.
Result<Report> run_side(const std::string& side, const bench::ReleasedModel& model) {
  const auto file = VORLA_TRY(bench::released_model_file(model));
  auto report = bench::run_child_report({std::string(MEASURE), side, file.string()});
  if (!report)
    return fail(side + " failed on " + std::string(model.name()), std::move(report.error()));
  return report;
}

// The bare side's correction of a crafted sentence to 40 steps of five beams, per model,
// for ours (bare runs first).
std::map<std::string_view, double> estimate_corrections;

void BM_ReleaseToText(benchmark::State& state, const bench::ReleasedModel* model,
                      const std::string& side) {
  for (auto _ : state) {
    auto report = run_side(side, *model);
    if (!report) {
      state.SkipWithError(report.error().display().c_str());
      return;
    }
    if (side == "bare")
      estimate_corrections[model->name()] = (*report)["est40_ms"] - (*report)["release_ms"];
    if (side == "ours" && estimate_corrections.contains(model->name()))
      (*report)["est40_ms"] = (*report)["release_ms"] + estimate_corrections[model->name()];
    state.SetIterationTime((*report)["release_ms"] / 1000);
    for (const char* shown :
         {"encode_ms", "prompt_ms", "step_ms", "steps", "est40_ms", "peak_MiB"}) {
      if (report->contains(shown))
        state.counters[shown] = (*report)[shown];
    }
  }
}

std::optional<int> thread_argument(int argc, char** argv) {
  if (argc < 5)
    return std::nullopt;
  int threads = 0;
  const std::string_view text = argv[4];
  if (std::from_chars(text.begin(), text.end(), threads).ec != std::errc() || threads < 1)
    return std::nullopt;
  return threads;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && argv[1] == MEASURE)
    return measure(argv[2], argv[3], thread_argument(argc, argv));
  for (const bench::ReleasedModel* model : bench::RELEASED_MODELS) {
    for (const std::string side : {"bare", "ours", "fitted"}) {
      const std::string name = "BM_ReleaseToText/" + std::string(model->name()) + "/" + side;
      benchmark::RegisterBenchmark(name.c_str(), BM_ReleaseToText, model, side)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return bench::run_benchmarks(argc, argv);
}
