#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/util/error.h"

namespace vorla {

// A fixed-ratio windowed-sinc sample-rate converter for one channel, fed block by block.
// The filter has kSincLength taps, tabulated kOversampling times between input
// samples under a squared Blackman-Harris window; coefficients between two table points are
// interpolated linearly. The cut-off is kCutoff of the lower of the two Nyquist frequencies.
//
// Output sample n stands for input time (n - output_delay()) / ratio(): the output lags the
// input by exactly output_delay() samples, so dropping that many aligns it with the input.
// Input before the first block is taken as silence.
class SincResampler {
 public:
  static constexpr std::size_t kSincLength = 128;
  static constexpr std::size_t kOversampling = 128;
  static constexpr double kCutoff = 0.95;

  // Fails when a rate is zero.
  static Result<SincResampler> create(std::uint32_t input_rate, std::uint32_t output_rate);

  // Output rate over input rate.
  double ratio() const { return static_cast<double>(output_rate_) / input_rate_; }
  // floor(ratio × kSincLength / 2) output samples.
  std::size_t output_delay() const { return output_delay_; }

  // Takes the next block of input and appends every output sample whose filter window the
  // input now covers.
  void process(std::span<const float> block, std::vector<float>& output);

 private:
  SincResampler(std::uint32_t input_rate, std::uint32_t output_rate);

  // The first input sample under the filter window of the next output.
  std::int64_t first_tap() const;
  // Moves on to the next output, 1 / ratio input samples later.
  void advance();
  // The filter for an input time that lies `remainder` / output_rate_ past an input sample:
  // the two nearest tabulated sub-filters, blended linearly.
  void blend(std::int64_t remainder, float* filter) const;
  // The filter of the next output: precomputed where the ratio allows, else blended now.
  const float* next_filter();

  std::uint32_t input_rate_;
  std::uint32_t output_rate_;
  std::size_t output_delay_;
  // The input time of the next output is input_time_ + input_time_remainder_ / output_rate_,
  // kept exact in integers; each output adds input_rate_ / output_rate_.
  std::int64_t input_time_ = 0;
  std::int64_t input_time_remainder_ = 0;
  // kOversampling + 1 sub-filters of kSincLength contiguous taps; the last one is the first
  // shifted by one input sample, so phase + 1 never needs a wrap-around.
  std::vector<float> filters_;
  // Remainders are always multiples of remainder_step_ (the rates' greatest common divisor),
  // so with a ratio of small integers a few blended filters serve every output: one for each
  // remainder, kSincLength taps each. Empty when there would be too many; then scratch_ holds
  // the filter blended for the current output.
  std::int64_t remainder_step_;
  std::vector<float> blended_;
  std::vector<float> scratch_;
  // Input samples from input index history_start_ on, as far as outputs still need them.
  std::vector<float> history_;
  std::int64_t history_start_ = 0;
};

}  // namespace vorla
