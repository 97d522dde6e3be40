// The speed probe's estimates of key release to text for 10 s of speech beside the time
// measured on the catalogue's real-size stand-ins: the three models on the processor, and the
// small one on the first graphics device. Where ggml finds no graphics device, the graphics
// rows use Mesa's software driver (lavapipe, through GGML_VK_VISIBLE_DEVICES=0), which runs on
// the same processor. Probe and transcriptions each run in a child of their own.
//
//   speed_estimate_bench --probe processor|graphics
//       the probe's times and the processor time it took, on standard output
//   speed_estimate_bench --measure processor|graphics MODEL
//       one transcription's time (after an untimed one on the graphics device, whose first
//       pass compiles its pipelines)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bench/child_report.h"
#include "bench/process_cpu_time.h"
#include "bench/release_to_text.h"
#include "bench/released_models.h"
#include "bench/run_benchmarks.h"
#include "core/speed/speed_estimate.h"
#include "engine/whisper/speech_backends.h"
#include "engine/whisper/speed_probe.h"
#include "engine/whisper/whisper_params.h"

namespace {

using namespace vorla;

constexpr std::string_view PROBE = "--probe";
constexpr std::string_view MEASURE = "--measure";
constexpr std::string_view GRAPHICS = "graphics";

Result<bench::Report> probe(bool use_gpu) {
  load_speech_backends();
  if (use_gpu && !speech_graphics_device())
    return fail("no graphics device");
  const auto cpu_before = bench::process_cpu_time();
  const DeviceSpeed speed = VORLA_TRY(probe_speech_speed(use_gpu, whisper_thread_count()));
  const std::chrono::duration<double, std::milli> cpu = bench::process_cpu_time() - cpu_before;
  return bench::Report{
      {"encode_ms", speed.encode_ms}, {"step_ms", speed.step_ms}, {"probe_cpu_ms", cpu.count()}};
}

Result<bench::Report> measure(bool use_gpu, const std::string& model) {
  const auto speech = VORLA_TRY(bench::ten_seconds_of_speech());
  if (use_gpu)
    VORLA_TRY(bench::release_to_text_ms(model, speech, true));
  return bench::Report{
      {"release_ms", VORLA_TRY(bench::release_to_text_ms(model, speech, use_gpu))}};
}

int report(const Result<bench::Report>& result) {
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().display().c_str());
    return 1;
  }
  bench::print_report(*result);
  return 0;
}

// The probe's times on each device, measured once for all the models.
std::map<std::string, DeviceSpeed> probed;

void BM_EstimateAgainstMeasured(benchmark::State& state, const bench::ReleasedModel* model,
                                const std::string& device) {
  const auto file = bench::released_model_file(*model);
  if (!file) {
    state.SkipWithError(file.error().display().c_str());
    return;
  }
  for (auto _ : state) {
    if (!probed.contains(device)) {
      const auto figures = bench::run_child_report({std::string(PROBE), device});
      if (!figures) {
        state.SkipWithError(figures.error().display().c_str());
        return;
      }
      probed[device] = {figures->at("encode_ms"), figures->at("step_ms")};
      state.counters["probe_cpu_ms"] = figures->at("probe_cpu_ms");
    }
    const auto measured = bench::run_child_report({std::string(MEASURE), device, file->string()});
    if (!measured) {
      state.SkipWithError(measured.error().display().c_str());
      return;
    }
    const double release_ms = measured->at("release_ms");
    const double estimate_ms = estimate_release_to_text_ms(model->model, probed[device]);
    state.SetIterationTime(release_ms / 1000);
    state.counters["estimate_ms"] = estimate_ms;
    state.counters["measured_ms"] = release_ms;
    state.counters["ratio"] = estimate_ms / release_ms;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The software driver stands in where ggml finds no graphics device of its own.
  setenv("GGML_VK_VISIBLE_DEVICES", "0", 0);
  if (argc == 3 && argv[1] == PROBE)
    return report(probe(argv[2] == GRAPHICS));
  if (argc == 4 && argv[1] == MEASURE)
    return report(measure(argv[2] == GRAPHICS, argv[3]));

  const auto add = [](const bench::ReleasedModel* model, const std::string& device) {
    const std::string name =
        "BM_EstimateAgainstMeasured/" + std::string(model->name()) + "/" + device;
    benchmark::RegisterBenchmark(name.c_str(), BM_EstimateAgainstMeasured, model, device)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  };
  for (const bench::ReleasedModel* model : bench::RELEASED_MODELS)
    add(model, "processor");
  add(&bench::SMALL_MODEL, std::string(GRAPHICS));
  return bench::run_benchmarks(argc, argv);
}
