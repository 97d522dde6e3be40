/*
 * Checks the conversion to 16 kHz mono by what can be measured from outside: length, channel mix,
 * alignment, tone levels, the reach of a bad sample and the handling of an impossible rate. These
 * tests convert whole recordings with to_mono_16k. One more feeds Mono16kConverter piece by piece
 * and takes the result of to_mono_16k as its reference. Expected values are worked out from the
 * rates, not stored as recorded output.
 */
#include "core/audio/to_mono_16k.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <span>

#include "core/audio/testing/test_signals.h"
#include "core/util/testing/log_capture.h"

namespace vorla {
namespace {

using test_signals::sine;

// A sawtooth that climbs from 0 to 0.995 and starts again every 200 samples, so neighbouring
// samples differ and a shift would show.
std::vector<float> ramp(std::size_t length) {
  std::vector<float> samples(length);
  for (std::size_t i = 0; i < length; ++i)
    samples[i] = static_cast<float>(i % 200) / 200.0f;
  return samples;
}

TEST(ToMono16kTest, OutputLengthFollowsTheRateAndTheWholeFrames) {
  struct Case {
    std::uint32_t rate;
    std::uint16_t channels;
    std::size_t samples;
    std::size_t expected;
  };
  // The expected length is the number of whole frames × 16000 / rate, rounded: 96001 stereo
  // samples hold 48000 frames, which give 16000.
  const Case cases[] = {
      {48000, 2, 96001, 16000},  // the odd last sample is no frame
      {44100, 1, 44100, 16000},  //
      {8000, 1, 8000, 16000},    // upsampling doubles
      {22050, 1, 1, 1},          // 0.73 rounds up
      {32000, 1, 1, 1},          // 0.5 rounds away from zero
      {96000, 6, 6 * 96000, 16000},
      {48000, 1, 0, 0},
  };
  for (const auto& c : cases) {
    const auto output = to_mono_16k({ramp(c.samples), c.rate, c.channels});
    EXPECT_EQ(output.size(), c.expected) << c.rate << " Hz, " << c.channels << " channels";
  }
}

TEST(ToMono16kTest, MixesChannelsByTheirMeanAndKeeps16kAsItIs) {
  // The frames average to (1 + 3) / 2 = 2 and (-1 + 0.5) / 2 = -0.25, and the lone 7 is dropped.
  // These values are exact in binary, so the comparison can be exact too.
  EXPECT_EQ(to_mono_16k({{1.0f, 3.0f, -1.0f, 0.5f, 7.0f}, 16000, 2}),
            (std::vector<float>{2.0f, -0.25f}));
  EXPECT_EQ(to_mono_16k({{0.5f, 1.0f, 1.5f, -3.0f, 0.0f, 0.0f}, 16000, 3}),
            (std::vector<float>{1.0f, -1.0f}));
  const auto mono = ramp(1000);
  EXPECT_EQ(to_mono_16k({mono, 16000, 1}), mono);
  // Zero channels are handled as one.
  EXPECT_EQ(to_mono_16k({mono, 16000, 0}), mono);
  EXPECT_TRUE(to_mono_16k(CapturedAudio{}).empty());
}

// Fed in pieces as a recording arrives, the converter gives exactly what the whole
// recording at once gives: every rate, channel count and way of cutting the samples, from
// no sample and a partial frame up to several seconds.
TEST(ToMono16kTest, ConvertingAsTheSamplesArriveGivesTheSameSamplesAsAllAtOnce) {
  struct Pieces {
    const char* name;
    std::vector<std::size_t> lengths;  // repeated until the recording is used up
  };
  // The lengths aim at the edges: odd ones split stereo frames, 0 is a push without samples, and
  // 1023, 1025 and 2047 end just beside a multiple of the 1024-frame block.
  const Pieces cutting[] = {
      {"single samples", {1}},
      {"odd sizes and nothing", {7, 331, 0, 1, 1023, 1025, 2}},
      {"large blocks", {65536}},
      {"block and frame edges", {2047, 1, 2049}},
  };
  // The fixed seed gives the same samples on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (const std::uint32_t rate : {48000u, 44100u, 16000u, 8000u}) {
    for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
      // The counts lie around nothing at all and around one full block; the last is three seconds
      // of sound.
      for (const std::size_t frames : {0uz, 1uz, 2uz, 1023uz, 1024uz, 1025uz, 3uz * rate}) {
        for (const std::size_t extra : {0uz, 1uz}) {  // a trailing partial frame
          // A mono frame is a single sample and cannot be partial.
          if (extra > 0 && channels == 1)
            continue;
          CapturedAudio audio{std::vector<float>(frames * channels + extra), rate, channels};
          for (float& sample : audio.samples)
            sample = noise(random);
          const std::vector<float> at_once = to_mono_16k(audio);
          for (const Pieces& pieces : cutting) {
            Mono16kConverter converter(rate, channels);
            std::span<const float> rest = audio.samples;
            // Every list holds a length above zero, so rest does run out. An empty recording skips
            // the loop, and finish() is called on a converter that was never fed.
            for (std::size_t piece = 0; !rest.empty(); ++piece) {
              const std::size_t length = pieces.lengths[piece % pieces.lengths.size()];
              converter.push(rest.first(std::min(length, rest.size())));
              rest = rest.subspan(std::min(length, rest.size()));
            }
            EXPECT_EQ(std::move(converter).finish(), at_once)
                << rate << " Hz, " << channels << " channels, " << audio.samples.size()
                << " samples, " << pieces.name;
          }
        }
      }
    }
  }
}

TEST(ToMono16kTest, ARateThatCannotBeConvertedIsLoggedAndGivesNothing) {
  testing::LogCapture log;
  // 100 samples do not fill a block, so the converter is first asked for, and refused, in
  // finish().
  EXPECT_TRUE(to_mono_16k({ramp(100), 0, 1}).empty());
  EXPECT_NE(log.text().find("error vorla_core::audio: resampler setup failed: cannot convert 0 Hz"),
            std::string::npos)
      << log.text();
}

// An impulse and a step come out where they went in: the delay removed is the delay the
// converter really has.
TEST(ToMono16kTest, OutputIsAlignedWithTheInput) {
  for (std::uint32_t rate : {8000u, 11025u, 22050u, 32000u, 44099u, 44100u, 48000u, 96000u}) {
    const double ratio = 16000.0 / rate;
    const std::size_t step = rate / std::gcd(rate, 16000u);
    // At 44100 Hz step is 441, so 2000 rounds up to 2205, which falls exactly on output 800.
    const std::size_t at = step * ((2000 + step - 1) / step);  // on a whole output index
    const auto output_at = static_cast<std::size_t>(std::llround(at * ratio));
    // Half the filter's 128 taps plus a margin of 2, in output samples: 66 when the rate goes
    // down, 132 for 8000 Hz, where each input sample spans two outputs.
    const auto reach = static_cast<std::size_t>(std::ceil((64 + 2) * std::max(ratio, 1.0)));

    // The event sits in the middle of the input, which keeps the ends of the recording away from
    // the measured range.
    std::vector<float> impulse(2 * at, 0.0f);
    impulse[at] = 1.0f;
    const auto response = to_mono_16k({impulse, rate, 1});
    EXPECT_NEAR(test_signals::centroid(response, output_at - reach, output_at + reach),
                static_cast<double>(output_at), 0.01)
        << rate;

    // A step from 0 to 1 through 0.5 at input `at` is point-symmetric about that instant.
    std::vector<float> steps(2 * at, 0.0f);
    std::fill(steps.begin() + static_cast<std::ptrdiff_t>(at), steps.end(), 1.0f);
    steps[at] = 0.5f;
    const auto rise = to_mono_16k({steps, rate, 1});
    EXPECT_NEAR(rise[output_at], 0.5f, 1e-4) << rate;
    // Symmetry means that two outputs equally far before and after the step add up to 1. A delay
    // that was off would break this even if the ripples looked right.
    for (std::size_t j = 1; j < reach; ++j) {
      EXPECT_NEAR(rise[output_at - j] + rise[output_at + j], 1.0f, 1e-4) << rate << " at " << j;
    }
  }
}

TEST(ToMono16kTest, KeepsSpeechBandTonesAndRemovesWhatCannotBeRepresented) {
  struct Case {
    std::uint32_t rate;
    double frequency;
    double min_gain;
    double max_gain;
  };
  // The 6000 Hz tones lie below the filter's cut-off of 0.95 × 8000 = 7600 Hz. Those of 12000 and
  // 15000 Hz lie above the 8000 Hz that the output can hold and would fold back to 4000 and 1000
  // Hz if they were not filtered out.
  const Case cases[] = {
      {48000, 1000.0, 0.999, 1.001}, {44100, 1000.0, 0.999, 1.001}, {8000, 1000.0, 0.999, 1.001},
      {48000, 6000.0, 0.99, 1.01},   {44100, 6000.0, 0.99, 1.01},   {48000, 12000.0, 0.0, 1e-4},
      {44100, 15000.0, 0.0, 1e-4},
  };
  for (const auto& c : cases) {
    const auto output = to_mono_16k({sine(c.frequency, c.rate, c.rate), c.rate, 1});
    ASSERT_EQ(output.size(), 16000u);
    // Leave out the edges, where the tone starts and stops.
    const double gain = test_signals::rms(output, 1000, 15000) / (0.5 / std::sqrt(2.0));
    EXPECT_GE(gain, c.min_gain) << c.rate << " Hz, tone " << c.frequency;
    EXPECT_LE(gain, c.max_gain) << c.rate << " Hz, tone " << c.frequency;
  }
}

TEST(ToMono16kTest, ANonFiniteSampleSpoilsOnlyItsNeighbourhood) {
  for (float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    auto input = sine(440.0, 44100, 44100);
    const std::size_t at = 20000;
    input[at] = bad;
    const auto output = to_mono_16k({input, 44100, 1});
    ASSERT_EQ(output.size(), 16000u);
    const double ratio = 16000.0 / 44100;
    for (std::size_t k = 0; k < output.size(); ++k) {
      // k / ratio is the input time of output k. The filter reaches 64 input samples to either
      // side, and one more is allowed as margin, so about 23 outputs on each side may be spoiled.
      const bool near = std::abs(k / ratio - static_cast<double>(at)) <= 64 + 1;
      if (!near) {
        ASSERT_TRUE(std::isfinite(output[k])) << "output " << k;
      }
    }
    // 20000 × 16000 / 44100 is 7256.2, and output 7256 lies within one input sample of the bad
    // one. This shows that the bad value did reach the filter.
    EXPECT_FALSE(std::isfinite(output[static_cast<std::size_t>(at * ratio)]));
  }
}

}  // namespace
}  // namespace vorla
