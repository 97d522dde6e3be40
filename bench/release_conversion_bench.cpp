// What converting a recording to 16 kHz mono leaves for the moment the key is released, for
// 10 s and 60 s of 48 kHz stereo:
//
//   BM_AtRelease/whole/<s>      the whole recording converted at once, as when the conversion
//                               waited for the release (the peer of the next).
//   BM_AtRelease/tail/<s>       the converter fed while recording, in the audio thread's
//                               50 ms takes, all but the last one beforehand; timed: the last
//                               take and the flush, which is what is left at the release.
//   BM_StopCapture/<s>          stop_capture of the audio thread on a fake device that
//                               delivers the recording in 10 ms buffers, 5 s at a time with
//                               a pause after each (a fake is faster than a device; the
//                               pauses let the thread take and convert as it would), and
//                               40 ms more just before the stop: the release's whole wait for
//                               the recording, stream close included (the fake's close joins
//                               the thread that played its buffers, most of this time).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/resamplers.h"
#include "core/audio/audio_thread.h"
#include "core/audio/testing/fake_capture_host.h"
#include "core/audio/to_mono_16k.h"

namespace vorla::bench {
namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::uint16_t kChannels = 2;
// The audio thread takes what has arrived every 50 ms.
constexpr std::size_t kTakeSamples = kRate / 20 * kChannels;
constexpr std::size_t kDeviceBufferSamples = kRate / 100 * kChannels;

CapturedAudio recording(benchmark::State& state) {
  return tone(440.0, kRate, kChannels, static_cast<double>(state.range(0)));
}

void BM_AtRelease_whole(benchmark::State& state) {
  const CapturedAudio audio = recording(state);
  for (auto _ : state)
    benchmark::DoNotOptimize(to_mono_16k(audio).data());
}

void BM_AtRelease_tail(benchmark::State& state) {
  const CapturedAudio audio = recording(state);
  const std::span<const float> samples = audio.samples;
  const std::size_t before_release = samples.size() - kTakeSamples;
  for (auto _ : state) {
    state.PauseTiming();
    Mono16kConverter converter(kRate, kChannels);
    for (std::size_t start = 0; start < before_release; start += kTakeSamples)
      converter.push(samples.subspan(start, std::min(kTakeSamples, before_release - start)));
    state.ResumeTiming();
    converter.push(samples.subspan(before_release));
    benchmark::DoNotOptimize(std::move(converter).finish().data());
  }
}

void BM_StopCapture(benchmark::State& state) {
  const CapturedAudio audio = recording(state);
  constexpr std::size_t kBuffersBetweenPauses = 500;
  const std::size_t last_pause = audio.samples.size() - 4 * kDeviceBufferSamples;
  std::vector<FakeStreamEvent> script;
  for (std::size_t start = 0; start < audio.samples.size(); start += kDeviceBufferSamples) {
    const auto first = audio.samples.begin() + static_cast<std::ptrdiff_t>(start);
    script.emplace_back(
        std::vector<float>(first, first + static_cast<std::ptrdiff_t>(kDeviceBufferSamples)));
    const std::size_t end = start + kDeviceBufferSamples;
    const bool stretch_done = end % (kBuffersBetweenPauses * kDeviceBufferSamples) == 0;
    if ((stretch_done && end < last_pause) || end == last_pause)
      script.emplace_back(FakeStreamPause{std::chrono::milliseconds(100)});
  }
  FakeCaptureHost::Setup setup;
  setup.config = StreamConfig{kRate, kChannels, SampleFormat::F32};
  setup.scripts.assign(static_cast<std::size_t>(state.max_iterations), script);
  const auto host = std::make_shared<FakeCaptureHost>(std::move(setup));
  const AudioHandle audio_thread = spawn_audio_thread(host);

  std::size_t recordings = 0;
  for (auto _ : state) {
    if (!start_capture(audio_thread) || !host->wait_until_played(++recordings)) {
      state.SkipWithError("the recording did not start");
      break;
    }
    const auto released = std::chrono::steady_clock::now();
    const RecordedSpeech recorded = stop_capture(audio_thread);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - released).count());
    benchmark::DoNotOptimize(recorded.samples.data());
  }
}

BENCHMARK(BM_AtRelease_whole)
    ->Name("BM_AtRelease/whole")
    ->Arg(10)
    ->Arg(60)
    ->Unit(benchmark::kMicrosecond);
// Each iteration first feeds the recording up to its last take, untimed.
BENCHMARK(BM_AtRelease_tail)
    ->Name("BM_AtRelease/tail")
    ->Arg(10)
    ->Arg(60)
    ->Iterations(30)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StopCapture)
    ->Arg(10)
    ->Arg(60)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorla::bench
