#include "core/audio/sinc_resampler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace vorla {
namespace {

constexpr std::size_t kTaps = SincResampler::kSincLength;
constexpr std::size_t kPhases = SincResampler::kOversampling;

double sinc(double x) {
  if (x == 0.0)
    return 1.0;
  const double angle = std::numbers::pi * x;
  return std::sin(angle) / angle;
}

// The four-term Blackman-Harris window over `length` points, periodic, so that point
// length / 2 is its centre and points 0 and length are equal.
double blackman_harris(std::size_t point, std::size_t length) {
  const double x = 2.0 * std::numbers::pi * static_cast<double>(point) / length;
  return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
}

// Tabulates the windowed sinc at kPhases points per input sample and lays it out as
// kPhases + 1 sub-filters. Sub-filter p, tap m holds the response at distance
// (kTaps / 2 - 1 - m) + p / kPhases input samples from the window's centre.
std::vector<float> make_filters(double cutoff) {
  const std::size_t points = kTaps * kPhases;
  std::vector<double> table(points + 1);
  for (std::size_t j = 0; j <= points; ++j) {
    const double window = blackman_harris(j, points);
    const double offset = static_cast<double>(j) - static_cast<double>(points / 2);
    table[j] = window * window * sinc(offset * cutoff / kPhases);
  }
  std::vector<float> filters((kPhases + 1) * kTaps);
  for (std::size_t phase = 0; phase <= kPhases; ++phase) {
    double sum = 0.0;
    for (std::size_t m = 0; m < kTaps; ++m)
      sum += table[phase + kPhases * (kTaps - 1 - m)];
    // Unity gain at zero frequency for every phase.
    for (std::size_t m = 0; m < kTaps; ++m)
      filters[phase * kTaps + m] =
          static_cast<float>(table[phase + kPhases * (kTaps - 1 - m)] / sum);
  }
  return filters;
}

// The dot product of an input window with a filter, as four partial sums over consecutive
// stretches of taps: the compiler vectorises every partial sum across its stretch, and the
// independent sums keep the adder busy instead of waiting on one long chain.
float dot(const float* input, const float* filter) {
  constexpr std::size_t kStretch = kTaps / 4;
  const float* x = input;
  const float* h = filter;
  float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
#pragma omp simd reduction(+ : s0, s1, s2, s3)
  for (std::size_t m = 0; m < kStretch; ++m) {
    s0 += x[m] * h[m];
    s1 += x[m + kStretch] * h[m + kStretch];
    s2 += x[m + 2 * kStretch] * h[m + 2 * kStretch];
    s3 += x[m + 3 * kStretch] * h[m + 3 * kStretch];
  }
  return (s0 + s1) + (s2 + s3);
}

// Enough blended filters for every output of the usual device rates (44 100 Hz needs 160,
// 11 025 Hz 640), in at most 512 KiB.
constexpr std::int64_t kMaxBlendedFilters = 1024;

std::int64_t floor_div(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  return quotient * denominator > numerator ? quotient - 1 : quotient;
}

}  // namespace

Result<SincResampler> SincResampler::create(std::uint32_t input_rate, std::uint32_t output_rate) {
  if (input_rate == 0 || output_rate == 0)
    return fail(fmt::format("cannot convert {} Hz to {} Hz", input_rate, output_rate));
  return SincResampler(input_rate, output_rate);
}

SincResampler::SincResampler(std::uint32_t input_rate, std::uint32_t output_rate)
    : input_rate_(input_rate),
      output_rate_(output_rate),
      output_delay_(static_cast<std::size_t>(output_rate) * (kTaps / 2) / input_rate),
      remainder_step_(std::gcd(input_rate, output_rate)) {
  const double cutoff = output_rate >= input_rate ? kCutoff : kCutoff * ratio();
  filters_ = make_filters(cutoff);
  if (const std::int64_t remainders = output_rate / remainder_step_;
      remainders <= kMaxBlendedFilters) {
    blended_.resize(static_cast<std::size_t>(remainders) * kTaps);
    for (std::int64_t index = 0; index < remainders; ++index)
      blend(index * remainder_step_, blended_.data() + index * kTaps);
  } else {
    scratch_.resize(kTaps);
  }
  // Output 0 stands for input time -delay / ratio, and what lies before input 0 is silence.
  const std::int64_t start = -static_cast<std::int64_t>(output_delay_) * input_rate;
  input_time_ = floor_div(start, output_rate);
  input_time_remainder_ = start - input_time_ * output_rate;
  history_start_ = std::min<std::int64_t>(first_tap(), 0);
  history_.assign(static_cast<std::size_t>(-history_start_), 0.0f);
}

std::int64_t SincResampler::first_tap() const {
  return input_time_ - static_cast<std::int64_t>(kTaps / 2) + 1;
}

void SincResampler::advance() {
  input_time_ += input_rate_ / output_rate_;
  input_time_remainder_ += input_rate_ % output_rate_;
  const bool carry = input_time_remainder_ >= output_rate_;
  input_time_ += carry;
  input_time_remainder_ -= carry ? output_rate_ : 0;
}

void SincResampler::blend(std::int64_t remainder, float* filter) const {
  // Where the input time falls between two table points.
  const double between = static_cast<double>(remainder) * kPhases / output_rate_;
  const auto phase = static_cast<std::size_t>(between);
  const auto fraction = static_cast<float>(between - static_cast<double>(phase));
  const float* low = filters_.data() + phase * kTaps;
  const float* high = low + kTaps;
  for (std::size_t m = 0; m < kTaps; ++m)
    filter[m] = low[m] + fraction * (high[m] - low[m]);
}

const float* SincResampler::next_filter() {
  if (!blended_.empty())
    return blended_.data() + input_time_remainder_ / remainder_step_ * kTaps;
  blend(input_time_remainder_, scratch_.data());
  return scratch_.data();
}

void SincResampler::process(std::span<const float> block, std::vector<float>& output) {
  history_.insert(history_.end(), block.begin(), block.end());
  const std::int64_t history_end = history_start_ + static_cast<std::int64_t>(history_.size());
  for (; first_tap() + static_cast<std::int64_t>(kTaps) <= history_end; advance())
    output.push_back(dot(history_.data() + (first_tap() - history_start_), next_filter()));
  // Keep only what the next output's window still reaches.
  const auto spent = static_cast<std::size_t>(
      std::clamp<std::int64_t>(first_tap() - history_start_, 0, history_end - history_start_));
  history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(spent));
  history_start_ += static_cast<std::int64_t>(spent);
}

}  // namespace vorla
