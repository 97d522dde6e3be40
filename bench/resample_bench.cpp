// Real-time factors of converting 60 s of audio to 16 kHz mono: ours against libsoxr and
// libsamplerate in the same run, with the ratio ours / peer at the end.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <string>

#include "bench/resamplers.h"
#include "bench/run_benchmarks.h"

namespace vorla::bench {
namespace {

constexpr double kSeconds = 60.0;

struct Input {
  const char* name;
  std::uint32_t rate;
  std::uint16_t channels;
};
constexpr Input kInputs[] = {{"48k_stereo", 48000, 2}, {"44k1_mono", 44100, 1}};

// Real-time factors by input, then converter, as the runs report them.
std::map<std::string, std::map<std::string, double>> realtime_factors;

class Reporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();  // "<input>/<converter>"
      const auto slash = name.find('/');
      if (const auto found = run.counters.find("x_realtime"); found != run.counters.end())
        realtime_factors[name.substr(0, slash)][name.substr(slash + 1)] = found->second.value;
    }
  }
};

void register_benchmarks() {
  for (const Input& input : kInputs) {
    for (const Resampler& resampler : resamplers()) {
      benchmark::RegisterBenchmark(
          fmt::format("{}/{}", input.name, resampler.name).c_str(),
          [input, convert = resampler.to_mono_16k](benchmark::State& state) {
            const CapturedAudio audio = tone(440.0, input.rate, input.channels, kSeconds);
            for (auto _ : state)
              benchmark::DoNotOptimize(convert(audio));
            // Seconds of audio converted per second of processor time.
            state.counters["x_realtime"] = benchmark::Counter(
                kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
          })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

void print_ratios() {
  fmt::print("\nreal-time factor (x) and ours / peer\n");
  for (const auto& [input, factors] : realtime_factors) {
    const auto ours = factors.find("ours");
    if (ours == factors.end())
      continue;
    fmt::print("{:<12} ours {:>8.0f}x\n", input, ours->second);
    for (const auto& [name, factor] : factors) {
      if (name != "ours")
        fmt::print("{:<12} {:<12} {:>8.0f}x   ours / peer = {:.2f}\n", "", name, factor,
                   ours->second / factor);
    }
  }
}

}  // namespace
}  // namespace vorla::bench

int main(int argc, char** argv) {
  vorla::bench::register_benchmarks();
  vorla::bench::Reporter reporter;
  const int exit_code = vorla::bench::run_benchmarks(argc, argv, &reporter);
  if (exit_code == 0)
    vorla::bench::print_ratios();
  return exit_code;
}
