/*
 * Drives the audio thread from outside through start_capture, stop_capture and current_level, with
 * a scripted fake host in place of a device. A typical test builds a Rig from scripts, starts,
 * waits until the fake has played a script, then stops and compares the recording, the level or
 * the host's history of stream calls. The wait matters: a stop sent earlier could close the stream
 * before the script had delivered its samples. Two tests use the command channel directly, to
 * queue commands without waiting and to stand in for a thread that does not answer.
 */
#include "core/audio/audio_thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <thread>

#include "core/audio/testing/fake_capture_host.h"
#include "core/audio/testing/test_signals.h"
#include "core/audio/to_mono_16k.h"
#include "core/util/testing/log_capture.h"

namespace vorla {
namespace {

using Script = std::vector<FakeStreamEvent>;
using Floats = std::vector<float>;
using Shorts = std::vector<std::int16_t>;

// The test keeps its own share of the host, so that it can wait on it and read its history while
// the audio thread uses it. The host is declared first because the thread is spawned with it.
struct Rig {
  explicit Rig(FakeCaptureHost::Setup setup)
      : host(std::make_shared<FakeCaptureHost>(std::move(setup))),
        audio(spawn_audio_thread(host)) {}

  std::shared_ptr<FakeCaptureHost> host;
  AudioHandle audio;
};

// At 16 kHz mono a recording passes its conversion unchanged: the samples come out as the
// device delivered them.
FakeCaptureHost::Setup playing(std::vector<Script> scripts,
                               StreamConfig config = {TARGET_SAMPLE_RATE, 1, SampleFormat::F32}) {
  FakeCaptureHost::Setup setup;
  setup.config = config;
  setup.scripts = std::move(scripts);
  return setup;
}

TEST(AudioThreadTest, RecordsEveryBufferInOrderWithTheDeviceConfiguration) {
  // Frames mixed down in order, one of them split between two buffers.
  Rig rig(playing({{Floats{0.25f, -0.5f}, Floats{}, Floats{1.0f}, Floats{0.125f, 0.5f, 0.0f}}},
                  {TARGET_SAMPLE_RATE, 2, SampleFormat::F32}));
  ASSERT_TRUE(start_capture(rig.audio).has_value());
  ASSERT_TRUE(rig.host->wait_until_played(1));
  // The buffers hold 2, 0, 1 and 3 samples, 6 in all. As stereo frames they are (0.25, -0.5),
  // (1.0, 0.125) and (0.5, 0.0), whose means are -0.125, 0.5625 and 0.25.
  EXPECT_EQ(stop_capture(rig.audio),
            (RecordedSpeech{{-0.125f, 0.5625f, 0.25f}, TARGET_SAMPLE_RATE, 2, 6}));
  // The close is already recorded here, because the thread closes the stream before it sends the
  // reply to a stop.
  EXPECT_EQ(rig.host->history(), (std::vector<std::string>{"build 1", "start 1", "close 1"}));
}

// The audio thread converts while the device delivers, in whatever pieces it has taken by
// then (the pauses let it take some mid-recording, frames split between them), and the
// recording comes out as the conversion of the whole of it would give.
TEST(AudioThreadTest, ConvertsWhileRecordingExactlyAsTheWholeRecordingConverts) {
  // The rates cover a reduction by a whole factor, 48000 / 16000 = 3, one by an uneven ratio,
  // 44100 / 16000, and a doubling from 8000, the last with 16-bit input.
  for (const StreamConfig config :
       {StreamConfig{48000, 2, SampleFormat::F32}, StreamConfig{44100, 1, SampleFormat::F32},
        StreamConfig{8000, 2, SampleFormat::I16}}) {
    CapturedAudio whole{{}, config.sample_rate, config.channels};
    Script script;
    for (int stretch = 0; stretch < 4; ++stretch) {
      if (stretch > 0)
        script.emplace_back(FakeStreamPause{std::chrono::milliseconds(60)});
      // An odd number of odd lengths: a stereo frame is split between the stretches, and
      // no buffer holds whole converter blocks.
      for (int buffer = 0; buffer < 21; ++buffer) {
        // The lengths cycle through 331, 525, 719, 913 and 1107. A stretch of 21 buffers adds up
        // to 14711 samples, so in stereo it ends in the middle of a frame; the four together make
        // 58844, which is whole frames again.
        const std::size_t length = 331 + 2 * (buffer % 5) * 97;
        const auto tone = test_signals::sine(440.0, config.sample_rate, length);
        if (config.format == SampleFormat::I16) {
          Shorts shorts;
          for (const float sample : tone) {
            shorts.push_back(static_cast<std::int16_t>(sample * 32767.0f));
            // Computed from the truncated short and not from the tone, since the short is what the
            // capture buffer receives; the divisor is the same as there.
            whole.samples.push_back(static_cast<float>(shorts.back()) / 32768.0f);
          }
          script.emplace_back(std::move(shorts));
        } else {
          whole.samples.insert(whole.samples.end(), tone.begin(), tone.end());
          script.emplace_back(tone);
        }
      }
    }
    Rig rig(playing({script}, config));
    ASSERT_TRUE(start_capture(rig.audio).has_value());
    ASSERT_TRUE(rig.host->wait_until_played(1));
    const RecordedSpeech recorded = stop_capture(rig.audio);
    EXPECT_EQ(recorded.captured_samples, whole.samples.size()) << config.sample_rate;
    // Compared without a tolerance: the way the samples were cut into pieces must not change a
    // single output value.
    EXPECT_EQ(recorded.samples, to_mono_16k(whole)) << config.sample_rate;
  }
}

TEST(AudioThreadTest, ConvertsSixteenBitSamplesToFloats) {
  Rig rig(playing({{Shorts{-32768, 32767, 0, 16384, -1}}}, {16000, 1, SampleFormat::I16}));
  ASSERT_TRUE(start_capture(rig.audio).has_value());
  ASSERT_TRUE(rig.host->wait_until_played(1));
  // One divisor, 32768, serves both signs, so the lowest sample gives exactly -1.0 and the highest
  // stays just below 1.0.
  EXPECT_EQ(stop_capture(rig.audio).samples,
            (Floats{-1.0f, 32767.0f / 32768.0f, 0.0f, 0.5f, -1.0f / 32768.0f}));
}

TEST(AudioThreadTest, LevelIsTheRootMeanSquareOfTheLatestBufferAndZeroAfterAStop) {
  struct Case {
    const char* name;
    Script script;
    SampleFormat format;
    float level;
  };
  // In the second case 0.36 + 0.64 = 1.0 over two samples gives sqrt(0.5), with nothing of the
  // earlier 0.9 in it. Squaring keeps 16384 and -16384 from cancelling out. An empty buffer yields
  // no level to store, so the previous 0.5 stays.
  const Case cases[] = {
      {"constant", {Floats{0.5f, 0.5f, 0.5f, 0.5f}}, SampleFormat::F32, 0.5f},
      {"latest buffer only",
       {Floats{0.9f, 0.9f}, Floats{0.6f, -0.8f}},
       SampleFormat::F32,
       std::sqrt(0.5f)},
      {"silence", {Floats{0.5f}, Floats{0.0f, 0.0f, 0.0f}}, SampleFormat::F32, 0.0f},
      {"empty buffer changes nothing", {Floats{0.5f}, Floats{}}, SampleFormat::F32, 0.5f},
      {"sixteen-bit", {Shorts{16384, -16384}}, SampleFormat::I16, 0.5f},
  };
  for (const auto& c : cases) {
    // The level counts samples, not frames, so buffers of one or three samples work here with two
    // channels.
    Rig rig(playing({c.script}, {16000, 2, c.format}));
    EXPECT_EQ(current_level(rig.audio), 0.0f) << c.name;
    ASSERT_TRUE(start_capture(rig.audio).has_value());
    ASSERT_TRUE(rig.host->wait_until_played(1));
    EXPECT_FLOAT_EQ(current_level(rig.audio), c.level) << c.name;
    stop_capture(rig.audio);
    EXPECT_EQ(current_level(rig.audio), 0.0f) << c.name;
  }
}

TEST(AudioThreadTest, StopWithoutARecordingGivesTheEmptyRecording) {
  Rig rig(playing({}));
  EXPECT_EQ(stop_capture(rig.audio), RecordedSpeech{});
  EXPECT_TRUE(rig.host->history().empty());
}

TEST(AudioThreadTest, SecondStartOpensANewStreamBeforeClosingTheRunningOne) {
  Rig rig(playing({{Floats{0.1f, 0.2f}}, {Floats{0.3f}}}));
  ASSERT_TRUE(start_capture(rig.audio).has_value());
  ASSERT_TRUE(rig.host->wait_until_played(1));
  ASSERT_TRUE(start_capture(rig.audio).has_value());
  ASSERT_TRUE(rig.host->wait_until_played(2));
  // The first recording's samples are dropped with it when the second start replaces it; they are
  // not joined to the new ones.
  EXPECT_EQ(stop_capture(rig.audio).samples, Floats{0.3f});
  // The thread answers a start before it closes the old stream, so "close 1" is certain to be in
  // the history only once the later stop has been answered.
  EXPECT_EQ(rig.host->history(), (std::vector<std::string>{"build 1", "start 1", "build 2",
                                                           "start 2", "close 1", "close 2"}));
}

TEST(AudioThreadTest, StartFailuresCarryTheirTextAndLeaveNothingOpen) {
  using Setup = FakeCaptureHost::Setup;
  struct Case {
    const char* name;
    // Spoils one field of a default setup, so that opening the recording ends at that step.
    std::function<void(Setup&)> break_step;
    std::string message;
    // Only the last case gets as far as a built stream. It is closed again when opening fails, and
    // the failed start leaves no "start 1" entry.
    std::vector<std::string> history;
  };
  const Case cases[] = {
      {"no device", [](Setup& s) { s.has_device = false; }, "Fant ingen mikrofon.", {}},
      {"configuration",
       [](Setup& s) { s.config = std::unexpected(Error("device busy", Error("EBUSY"))); },
       "Mikrofonen kunne ikke åpnes: device busy: EBUSY",
       {}},
      {"sample format",
       [](Setup& s) {
         s.config = StreamConfig{48000, 2, SampleFormat::Other};
       },
       "Mikrofonen kunne ikke åpnes: Sample format is not supported; supported formats are F32 "
       "and I16",
       {}},
      {"stream",
       [](Setup& s) { s.build_error = "no such stream"; },
       "Mikrofonen kunne ikke åpnes: no such stream",
       {}},
      {"start",
       [](Setup& s) { s.start_error = "cannot start"; },
       "Mikrofonen kunne ikke åpnes: cannot start",
       {"build 1", "close 1"}},
  };
  for (const auto& c : cases) {
    Setup setup;
    c.break_step(setup);
    Rig rig(std::move(setup));
    const auto started = start_capture(rig.audio);
    ASSERT_FALSE(started.has_value()) << c.name;
    EXPECT_EQ(started.error().message(), c.message) << c.name;
    EXPECT_EQ(rig.host->history(), c.history) << c.name;
    EXPECT_EQ(stop_capture(rig.audio), RecordedSpeech{}) << c.name;
  }
}

TEST(AudioThreadTest, AFailedStartEndsTheRunningRecording) {
  Rig rig(playing({{Floats{0.1f}}}));
  ASSERT_TRUE(start_capture(rig.audio).has_value());
  ASSERT_TRUE(rig.host->wait_until_played(1));
  rig.host->set_device_present(false);
  EXPECT_EQ(start_capture(rig.audio), std::unexpected(AudioError::no_device()));
  // The running recording is dropped although nothing replaces it, so its sample is gone and the
  // stop finds no recording.
  EXPECT_EQ(stop_capture(rig.audio), RecordedSpeech{});
  EXPECT_EQ(rig.host->history(), (std::vector<std::string>{"build 1", "start 1", "close 1"}));
}

TEST(AudioThreadTest, StreamErrorsAreLoggedAndTheSamplesKept) {
  // Declared before the Rig so that it is destroyed after it: by then the audio thread has been
  // joined and can no longer log into the captured text.
  testing::LogCapture log;
  Rig rig(playing({{Floats{0.1f, 0.2f}, FakeStreamError{"device disconnected"}}}));
  ASSERT_TRUE(start_capture(rig.audio).has_value());
  ASSERT_TRUE(rig.host->wait_until_played(1));
  // The error callback only logs. It does not end the recording, so what arrived before the error
  // is still returned.
  EXPECT_EQ(stop_capture(rig.audio).samples, (Floats{0.1f, 0.2f}));
  EXPECT_NE(log.text().find("warning vorla_core::audio: audio stream error: device disconnected"),
            std::string::npos)
      << log.text();
}

TEST(AudioThreadTest, AStopQueuedBehindAStartIsAnsweredAfterIt) {
  Rig rig(playing({}, {22050, 1, SampleFormat::F32}));
  // The commands are sent by hand, because start_capture would wait for its answer and the stop
  // could then not be queued behind an unanswered start.
  auto [start_reply, start_answer] = make_oneshot<StartReply>();
  auto [stop_reply, stop_answer] = make_oneshot<RecordedSpeech>();
  ASSERT_TRUE(rig.audio.commands.send(StartCommand{std::move(start_reply)}));
  ASSERT_TRUE(rig.audio.commands.send(StopCommand{std::move(stop_reply)}));
  // No samples arrive, but the rate and channel count show that the stop found a recording;
  // handled before the start, it would have given rate 0 and 0 channels.
  EXPECT_EQ(std::move(stop_answer).recv(), (RecordedSpeech{{}, 22050, 1, 0}));
  EXPECT_EQ(std::move(start_answer).recv(), StartReply{});
}

TEST(AudioThreadTest, AnUnreachableThreadFailsStartsAndGivesEmptyStops) {
  // A channel whose receiver is gone, and one whose receiver drops every command unanswered.
  auto [closed, closed_receiver] = make_channel<AudioCommand>();
  { auto dropped = std::move(closed_receiver); }
  auto [ignored, ignoring_receiver] = make_channel<AudioCommand>();
  std::thread ignorer([receiver = std::move(ignoring_receiver)]() mutable {
    // A received command is destroyed at once, and its reply sender with it, so the caller waiting
    // for the answer gets an empty result instead of blocking forever.
    while (receiver.recv()) {
    }
  });
  for (const auto& commands : {closed, ignored}) {
    // The handle needs no thread here, since start_capture and stop_capture use nothing but its
    // command channel.
    const AudioHandle audio{nullptr, commands, std::make_shared<LevelCell>()};
    const auto started = start_capture(audio);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().message(), "Lydtråden svarer ikke.");
    EXPECT_EQ(stop_capture(audio), RecordedSpeech{});
  }
  { auto last = std::move(ignored); }
  // This returns because the last sender has just gone: the copies made for the loop ended with
  // it, so recv comes back empty and the thread's loop stops.
  ignorer.join();
}

TEST(AudioThreadTest, AThirtyMinuteRecordingIsKeptWhole) {
  constexpr std::uint32_t kRate = 8000;
  constexpr std::size_t kBuffer = 4000;
  // 30 × 60 × 8000 / 4000 = 3600 buffers of half a second each, 14.4 million samples in all.
  constexpr std::size_t kBuffers = 30 * 60 * kRate / kBuffer;
  Script script;
  for (std::size_t i = 0; i < kBuffers; ++i)
    script.push_back(Floats(kBuffer, static_cast<float>(i % 100) / 100.0f));
  Rig rig(playing({std::move(script)}, {kRate, 1, SampleFormat::F32}));
  ASSERT_TRUE(start_capture(rig.audio).has_value());
  ASSERT_TRUE(rig.host->wait_until_played(1, std::chrono::seconds(60)));
  const auto recording = stop_capture(rig.audio);
  EXPECT_EQ(recording.captured_samples, kBuffers * kBuffer);
  // The length comes from the captured samples and the device rate, 14,400,000 / 8000 / 1 = 1800
  // seconds, and not from the converted samples.
  EXPECT_EQ(recording.seconds(), 30.0 * 60.0);
  // Upsampled to twice as many samples; the middle of each buffer keeps its level.
  ASSERT_EQ(recording.samples.size(), 2 * kBuffers * kBuffer);
  // Input sample n lies at output 2n. For buffer 57 that is 2 × (57 × 4000 + 2000) = 460000, far
  // from the buffer's edges, where the filter blends neighbouring levels. The last buffer, 3599,
  // has level 0.99.
  const auto middle_of_buffer = [&](std::size_t buffer) {
    return recording.samples[2 * (buffer * kBuffer + kBuffer / 2)];
  };
  EXPECT_NEAR(middle_of_buffer(57), 0.57f, 1e-4);
  EXPECT_NEAR(middle_of_buffer(kBuffers - 1), static_cast<float>((kBuffers - 1) % 100) / 100.0f,
              1e-4);
}

TEST(AudioThreadTest, TheLastHandleToGoJoinsTheThread) {
  auto host = std::make_shared<FakeCaptureHost>(playing({}));
  const std::weak_ptr<FakeCaptureHost> host_of_the_thread = host;
  // The host is moved in, so the test keeps no share of it and the weak pointer expires only when
  // the thread gives the host up.
  std::optional<AudioHandle> audio = spawn_audio_thread(std::move(host));
  std::optional<AudioHandle> copy = *audio;
  audio.reset();
  EXPECT_FALSE(host_of_the_thread.expired()) << "a copy is left, and the thread with it";
  copy.reset();
  // The thread lets the host go as it ends; the last handle has waited for that.
  EXPECT_TRUE(host_of_the_thread.expired());
}

}  // namespace
}  // namespace vorla
