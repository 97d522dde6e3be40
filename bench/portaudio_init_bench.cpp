// PortAudio's initialisation, which probes every sound device, with ALSA's and JACK's
// messages about missing ones printed on standard error (their libraries' own handlers) and
// with them routed to Vorla's debug log, which SPDLOG_LEVEL=info does not write. Both on a
// PulseAudio server of the benchmark's own, in one run: printing first, since the routing
// cannot be undone. Run with standard error where the program's would go.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <portaudio.h>

#include "bench/run_benchmarks.h"
#include "platform/audio/sound_library_messages.h"
#include "platform/audio/testing/pulse_server.h"

namespace vorla::bench {
namespace {

// As the capture host does on its first look for the default input, and when it goes; the
// host itself would route the messages at once.
void initialise_and_terminate(benchmark::State& state) {
  for (auto _ : state) {
    if (Pa_Initialize() != paNoError || Pa_GetDefaultInputDevice() == paNoDevice) {
      state.SkipWithError("no default input");
      return;
    }
    Pa_Terminate();
  }
}

void BM_PaInitialize_printing(benchmark::State& state) {
  initialise_and_terminate(state);
}
BENCHMARK(BM_PaInitialize_printing)
    ->Name("BM_PaInitialize/printing")
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

void BM_PaInitialize_routed(benchmark::State& state) {
  route_sound_library_messages_to_log();
  initialise_and_terminate(state);
}
BENCHMARK(BM_PaInitialize_routed)
    ->Name("BM_PaInitialize/routed")
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorla::bench

int main(int argc, char** argv) {
  auto server = vorla::testing::PulseServer::start();
  if (!server) {
    fmt::print(stderr, "{}\n", server.error().display());
    return 1;
  }
  return vorla::bench::run_benchmarks(argc, argv);
}
