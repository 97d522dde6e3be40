#include "platform/audio/portaudio_capture_host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/audio/audio_thread.h"
#include "core/audio/to_mono_16k.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "platform/audio/testing/pulse_server.h"

namespace vorla {
namespace {

using namespace std::chrono_literals;

// Waits for something a real sound server does in its own time, checking every 10 ms.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = real_clock().now() + timeout;
  while (!done()) {
    if (real_clock().now() > deadline)
      return false;
    real_clock().sleep_for(10ms);
  }
  return true;
}

double rms(std::span<const float> samples) {
  double sum = 0.0;
  for (float sample : samples)
    sum += double{sample} * sample;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Records a 1 kHz tone at half of full scale that paplay plays into the null sink of a
// PulseAudio server started for this test; PortAudio reads the sink's monitor through ALSA.
TEST(PortAudioCaptureTest, RecordsAToneFromTheSoundServerAtItsLevel) {
  auto server = testing::PulseServer::start();
  ASSERT_TRUE(server.has_value()) << "this test needs a PulseAudio server of its own, and "
                                  << "none could run here: " << server.error().display();
  const auto tone = server->folder() / "tone.wav";
  ASSERT_TRUE(testing::write_tone(tone, 1000.0, 0.5, 48000, 2, 1.0).has_value());

  const AudioHandle audio = spawn_audio_thread(make_portaudio_capture_host());
  const auto started = start_capture(audio);
  ASSERT_TRUE(started.has_value()) << started.error().message();
  auto player = server->play(tone);
  ASSERT_TRUE(player.has_value()) << player.error().display();

  EXPECT_TRUE(wait_until([&] { return current_level(audio) > 0.3f; }, 10s))
      << "the tone never reached the recording; level " << current_level(audio);
  EXPECT_TRUE(wait_until(
      [&] {
        auto ended = player->try_wait();
        return ended && ended->has_value() && current_level(audio) < 0.01f;
      },
      10s))
      << "the tone did not end; level " << current_level(audio);
  const RecordedSpeech recorded = stop_capture(audio);
  EXPECT_EQ(current_level(audio), 0.0f);

  ASSERT_GT(recorded.sample_rate, 0u);
  ASSERT_GE(recorded.channels, 1u);
  const std::vector<float>& mono = recorded.samples;
  // The tone's stretch, in 50 ms windows: about one second at 0.5 / sqrt(2).
  constexpr std::size_t kWindow = TARGET_SAMPLE_RATE / 20;
  std::vector<double> tone_levels;
  std::size_t first_tone_sample = mono.size();
  for (std::size_t start = 0; start + kWindow <= mono.size(); start += kWindow) {
    const double level = rms(std::span(mono).subspan(start, kWindow));
    if (level > 0.2) {
      tone_levels.push_back(level);
      first_tone_sample = std::min(first_tone_sample, start);
    }
  }
  // Twenty windows; on a busy machine the sound server may drop a little of the tone or
  // smear it across one more window.
  EXPECT_GE(tone_levels.size(), 15u);
  EXPECT_LE(tone_levels.size(), 22u);
  ASSERT_FALSE(tone_levels.empty());
  std::ranges::sort(tone_levels);
  EXPECT_NEAR(tone_levels[tone_levels.size() / 2], 0.5 / std::sqrt(2.0), 0.01);

  // Its pitch: two zero crossings per period over the middle half second.
  const auto middle =
      std::span(mono).subspan(first_tone_sample + kWindow * 3, TARGET_SAMPLE_RATE / 2);
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < middle.size(); ++i)
    crossings += (middle[i - 1] < 0.0f) != (middle[i] < 0.0f);
  // 1000; a short drop-out on a busy machine costs a few, a wrong rate 50 or more.
  EXPECT_NEAR(static_cast<double>(crossings), 1000.0, 25.0);
}

// Standard error, sent to a file while it lives.
class StandardErrorCapture {
 public:
  explicit StandardErrorCapture(std::filesystem::path file)
      : file_(std::move(file)), saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    const int capture = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(capture, STDERR_FILENO);
    close(capture);
  }
  ~StandardErrorCapture() { restore(); }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Everything written so far; standard error is itself again.
  std::string finish() {
    restore();
    std::ifstream in(file_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  void restore() {
    if (saved_ < 0)
      return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

  std::filesystem::path file_;
  int saved_;
};

// Opening PortAudio probes every device the ALSA configuration names, and a JACK server;
// what ALSA and JACK say of the ones missing goes to the debug log, not to standard error.
TEST(PortAudioCaptureTest, ProbingTheDevicesLeavesStandardErrorCleanAndTellsTheDebugLog) {
  auto server = testing::PulseServer::start();
  ASSERT_TRUE(server.has_value()) << server.error().display();
  std::ostringstream log;
  configure_logging(*parse_log_filter("debug"),
                    std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  StandardErrorCapture standard_error(server->folder() / "stderr.txt");
  const auto host = make_portaudio_capture_host();
  const bool found = host->default_input_device() != nullptr;
  const std::string written = standard_error.finish();
  configure_logging(*parse_log_filter("info"), std::make_shared<spdlog::sinks::stderr_sink_mt>());

  EXPECT_TRUE(found) << "the sound server's source is the default input";
  EXPECT_EQ(written, "");
  EXPECT_NE(log.str().find(" debug vorla_platform::audio: ALSA lib pcm.c:"), std::string::npos)
      << log.str();
  // Where PortAudio brings JACK with it, and no JACK server runs.
  if (dlsym(RTLD_DEFAULT, "jack_client_open") != nullptr) {
    EXPECT_NE(log.str().find(" debug vorla_platform::audio: JACK: "), std::string::npos)
        << log.str();
  }
}

}  // namespace
}  // namespace vorla
