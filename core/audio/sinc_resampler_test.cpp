/*
 * Checks the resampler through its public calls: the rates it refuses, the delay it reports, and
 * whether block size affects the output. convert_in_blocks feeds the last two checks and returns
 * the raw output with the delay still at its front.
 */
#include "core/audio/sinc_resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/audio/testing/test_signals.h"

namespace vorla {
namespace {

// Takes the resampler by value because process() changes its state, so each conversion needs one
// that has not been fed. block must be above zero, or start would never advance.
std::vector<float> convert_in_blocks(SincResampler resampler, std::span<const float> input,
                                     std::size_t block) {
  std::vector<float> output;
  for (std::size_t start = 0; start < input.size(); start += block)
    resampler.process(input.subspan(start, std::min(block, input.size() - start)), output);
  return output;
}

TEST(SincResamplerTest, RefusesZeroRates) {
  EXPECT_FALSE(SincResampler::create(0, 16000).has_value());
  EXPECT_FALSE(SincResampler::create(48000, 0).has_value());
}

// The output of an impulse at input index p has its centre at output p × ratio + delay, and
// the delay is floor(ratio × 128 × 0.5).
TEST(SincResamplerTest, OutputLagsTheInputByExactlyTheReportedDelay) {
  // The rates cover both directions, and 44099 shares no factor with 16000, so its step is the
  // whole 44099.
  for (std::uint32_t rate : {8000u, 11025u, 22050u, 32000u, 44099u, 44100u, 48000u, 96000u}) {
    auto resampler = SincResampler::create(rate, 16000);
    ASSERT_TRUE(resampler.has_value());
    const double ratio = 16000.0 / rate;
    EXPECT_EQ(resampler->output_delay(), static_cast<std::size_t>(std::floor(ratio * 128 * 0.5)))
        << rate;

    // An input index that falls on a whole output index.
    const std::size_t step = rate / std::gcd(rate, 16000u);
    // Rounds 1000 up to a multiple of step. At 48000 Hz step is 3, so the impulse goes in at 1002
    // and its centre is due at 334 + 21 = 355.
    const std::size_t impulse_at = step * ((1000 + step - 1) / step);
    std::vector<float> input(impulse_at + 2048, 0.0f);
    input[impulse_at] = 1.0f;
    const auto output = convert_in_blocks(std::move(*resampler), input, 1024);
    const double expected = impulse_at * ratio + std::floor(ratio * 64);
    const auto reach = static_cast<std::size_t>(std::ceil((64 + 2) * std::max(ratio, 1.0)));
    // Keeps the range that centroid reads below inside the output.
    ASSERT_GT(output.size(), expected + reach);
    const auto centre = static_cast<std::size_t>(expected);
    EXPECT_NEAR(test_signals::centroid(output, centre - reach, centre + reach), expected, 0.01)
        << rate;
    EXPECT_EQ(std::max_element(output.begin(), output.end()) - output.begin(), centre) << rate;
  }
}

TEST(SincResamplerTest, OutputDoesNotDependOnHowTheInputIsCutIntoBlocks) {
  const auto input = test_signals::sine(440.0, 44100, 10000);
  auto make = [] { return *SincResampler::create(44100, 16000); };
  const auto in_chunks = convert_in_blocks(make(), input, 1024);
  // Compares floats exactly: block edges may not change even the rounding.
  EXPECT_EQ(convert_in_blocks(make(), input, 1), in_chunks);
  EXPECT_EQ(convert_in_blocks(make(), input, 777), in_chunks);
  EXPECT_EQ(convert_in_blocks(make(), input, input.size()), in_chunks);
}

}  // namespace
}  // namespace vorla
