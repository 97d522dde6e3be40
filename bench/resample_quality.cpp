// What each converter does to tones on the way to 16 kHz: the gain of tones in the pass
// band, the signal-to-noise ratio of a 1 kHz tone, and what is left of tones above the new
// Nyquist frequency (8 kHz), which should be nothing.
#include <fmt/format.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <span>

#include "bench/resamplers.h"
#include "core/audio/to_mono_16k.h"

namespace vorla::bench {
namespace {

constexpr float kAmplitude = 0.5f;
constexpr double kSeconds = 2.0;

// The middle second of the output, clear of the edges where the tone starts and stops.
std::span<const float> middle(const std::vector<float>& output) {
  return std::span(output).subspan(TARGET_SAMPLE_RATE / 2, TARGET_SAMPLE_RATE);
}

// The tone at `frequency` in `samples` (a whole number of its periods), as a phasor.
std::complex<double> phasor(std::span<const float> samples, double frequency) {
  std::complex<double> sum = 0.0;
  for (std::size_t n = 0; n < samples.size(); ++n)
    sum += double{samples[n]} *
           std::polar(1.0, -2 * std::numbers::pi * frequency * n / TARGET_SAMPLE_RATE);
  return 2.0 * sum / static_cast<double>(samples.size());
}

double decibels(double ratio) {
  return 20.0 * std::log10(ratio);
}

double gain_db(const Resampler& resampler, std::uint32_t rate, double frequency) {
  const auto output = resampler.to_mono_16k(tone(frequency, rate, 1, kSeconds, kAmplitude));
  return decibels(std::abs(phasor(middle(output), frequency)) / kAmplitude);
}

// Tone power over the power of everything else.
double snr_db(const Resampler& resampler, std::uint32_t rate, double frequency) {
  const auto output = resampler.to_mono_16k(tone(frequency, rate, 1, kSeconds, kAmplitude));
  const auto samples = middle(output);
  const auto fitted = phasor(samples, frequency);
  double signal = 0.0;
  double noise = 0.0;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const double ideal = std::real(
        fitted * std::polar(1.0, 2 * std::numbers::pi * frequency * n / TARGET_SAMPLE_RATE));
    signal += ideal * ideal;
    noise += (samples[n] - ideal) * (samples[n] - ideal);
  }
  return 10.0 * std::log10(signal / noise);
}

// Root mean square of what is left of a tone that 16 kHz cannot carry, against its own.
double leftover_db(const Resampler& resampler, std::uint32_t rate, double frequency) {
  const auto output = resampler.to_mono_16k(tone(frequency, rate, 1, kSeconds, kAmplitude));
  double sum = 0.0;
  for (float sample : middle(output))
    sum += double{sample} * sample;
  const double rms = std::sqrt(sum / TARGET_SAMPLE_RATE);
  return decibels(rms / (kAmplitude / std::sqrt(2.0)));
}

}  // namespace
}  // namespace vorla::bench

int main() {
  using namespace vorla::bench;
  fmt::print("{:<6} {:<12} {:>9} {:>9} {:>9} {:>10} {:>10} {:>10}\n", "input", "converter", "1k dB",
             "6k dB", "7k dB", "SNR 1k dB", "9k left", "12k left");
  for (std::uint32_t rate : {48000u, 44100u}) {
    for (const Resampler& resampler : resamplers()) {
      fmt::print("{:<6} {:<12} {:>9.4f} {:>9.4f} {:>9.4f} {:>10.1f} {:>10.1f} {:>10.1f}\n", rate,
                 resampler.name, gain_db(resampler, rate, 1000.0), gain_db(resampler, rate, 6000.0),
                 gain_db(resampler, rate, 7000.0), snr_db(resampler, rate, 1000.0),
                 leftover_db(resampler, rate, 9000.0), leftover_db(resampler, rate, 12000.0));
    }
  }
}
