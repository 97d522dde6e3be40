// Time from start_capture to the first sound in the recording, through PortAudio and ALSA
// from a PulseAudio null sink's monitor while paplay plays a tone into the sink: what a
// user loses at the start of a dictation. Starts its own PulseAudio server.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "core/audio/audio_thread.h"
#include "platform/audio/portaudio_capture_host.h"
#include "platform/audio/testing/pulse_server.h"

namespace vorla {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kWarmRuns = 20;
// Short enough that the null sink's monitor delivers sound like a microphone would.
constexpr int kPlaybackLatencyMs = 10;
constexpr auto kGiveUp = std::chrono::seconds(5);

struct Timing {
  double start_returned_ms;  // start_capture came back
  double first_sound_ms;     // the level cell first showed the tone
};

std::optional<Timing> time_one_start(const AudioHandle& audio) {
  const auto begin = Clock::now();
  if (auto started = start_capture(audio); !started) {
    fmt::print(stderr, "start_capture failed: {}\n", started.error().message());
    return std::nullopt;
  }
  const auto returned = Clock::now();
  while (current_level(audio) <= 0.0f) {
    if (Clock::now() - begin > kGiveUp)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  const auto heard = Clock::now();
  return Timing{Milliseconds(returned - begin).count(), Milliseconds(heard - begin).count()};
}

void print_spread(const char* what, std::vector<double> values) {
  std::ranges::sort(values);
  fmt::print("{:<32} min {:7.1f} ms   median {:7.1f} ms   max {:7.1f} ms\n", what, values.front(),
             values[values.size() / 2], values.back());
}

int run() {
  auto server = testing::PulseServer::start();
  if (!server) {
    fmt::print(stderr, "no PulseAudio server could run: {}\n", server.error().display());
    return 1;
  }
  const auto tone = server->folder() / "tone.wav";
  if (auto written = testing::write_tone(tone, 440.0, 0.5, 48000, 2, 60.0); !written) {
    fmt::print(stderr, "{}\n", written.error().display());
    return 1;
  }
  auto player = server->play(tone, kPlaybackLatencyMs);
  if (!player) {
    fmt::print(stderr, "{}\n", player.error().display());
    return 1;
  }

  const AudioHandle audio = spawn_audio_thread(make_portaudio_capture_host());
  const auto cold = time_one_start(audio);
  if (!cold) {
    fmt::print(stderr, "no sound reached the recording\n");
    return 1;
  }
  const RecordedSpeech first = stop_capture(audio);
  fmt::print("device: {} Hz, {} channels\n", first.sample_rate, first.channels);
  // The first sound of the first start also waits for the null sink to leave the long block
  // it rendered before paplay asked for low latency; only its start time says much.
  fmt::print(
      "first start (initialises PortAudio): start_capture returned {:.1f} ms, first sound "
      "{:.1f} ms (includes the null sink settling)\n",
      cold->start_returned_ms, cold->first_sound_ms);

  std::vector<double> returned;
  std::vector<double> heard;
  for (int run = 0; run < kWarmRuns; ++run) {
    const auto timing = time_one_start(audio);
    stop_capture(audio);
    if (!timing) {
      fmt::print(stderr, "no sound reached the recording\n");
      return 1;
    }
    returned.push_back(timing->start_returned_ms);
    heard.push_back(timing->first_sound_ms);
  }
  fmt::print("{} later starts:\n", kWarmRuns);
  print_spread("  start_capture returned", returned);
  print_spread("  first sound in the recording", heard);
  return 0;
}

}  // namespace
}  // namespace vorla

int main() {
  return vorla::run();
}
