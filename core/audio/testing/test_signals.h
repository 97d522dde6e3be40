/*
 * Generates a sine and measures the centre and level of a range of samples, for tests that compare
 * audio before and after conversion. Ranges must lie within the samples.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace vorla::test_signals {

inline std::vector<float> sine(double frequency, std::uint32_t rate, std::size_t length,
                               float amplitude = 0.5f) {
  // The phase starts at zero: 12000 Hz at 48000 Hz gives about 0, 0.5, 0, -0.5.
  std::vector<float> samples(length);
  for (std::size_t i = 0; i < length; ++i)
    samples[i] =
        amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / rate));
  return samples;
}

// The centre of mass of samples[first .. last), as an index.
inline double centroid(std::span<const float> samples, std::size_t first, std::size_t last) {
  // Samples weigh in with their sign, so their sum must not be zero. For 0, 1, 1 the result is (1
  // + 2) / 2 = 1.5.
  double weighted = 0.0;
  double total = 0.0;
  for (std::size_t i = first; i < last; ++i) {
    weighted += static_cast<double>(i) * samples[i];
    total += samples[i];
  }
  return weighted / total;
}

// Root mean square of samples[first .. last).
inline double rms(std::span<const float> samples, std::size_t first, std::size_t last) {
  double sum = 0.0;
  for (std::size_t i = first; i < last; ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  // The range must not be empty, as its length is the divisor.
  return std::sqrt(sum / static_cast<double>(last - first));
}

}  // namespace vorla::test_signals
