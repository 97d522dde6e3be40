/*
 * Puts several converters behind one function signature, so that benchmarks can loop over them
 * with the same input, and makes the sine tones they are fed. The peer libraries get audio already
 * mixed down to one channel, and that mixing is part of their measured work. Our converter takes
 * the interleaved recording as it is.
 */
#include "bench/resamplers.h"

#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "core/audio/to_mono_16k.h"

namespace vorla::bench {
namespace {

std::vector<float> mix_down(const CapturedAudio& audio) {
  // A channel count of zero is treated as one, which keeps the divisions below defined.
  const std::size_t channels = std::max<std::size_t>(audio.channels, 1);
  // The division rounds down, so an incomplete last frame is dropped.
  std::vector<float> mono(audio.samples.size() / channels);
  for (std::size_t frame = 0; frame < mono.size(); ++frame) {
    float sum = 0.0f;
    for (std::size_t channel = 0; channel < channels; ++channel)
      sum += audio.samples[frame * channels + channel];
    mono[frame] = sum / static_cast<float>(channels);
  }
  return mono;
}

std::vector<float> ours(const CapturedAudio& audio) {
  return to_mono_16k(audio);
}

std::vector<float> soxr_high_quality(const CapturedAudio& audio) {
  const auto mono = mix_down(audio);
  const double ratio = static_cast<double>(TARGET_SAMPLE_RATE) / audio.sample_rate;
  // Rounded up with 16 frames to spare: 100 frames at 48 kHz give 33.3, so 34 + 16 = 50. The
  // surplus is cut once the library reports how much it produced.
  std::vector<float> output(static_cast<std::size_t>(std::ceil(mono.size() * ratio)) + 16);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);  // one thread, like ours
  std::size_t produced = 0;
  if (soxr_oneshot(audio.sample_rate, TARGET_SAMPLE_RATE, 1, mono.data(), mono.size(), nullptr,
                   output.data(), output.size(), &produced, &io, &quality, &runtime))
    throw std::runtime_error("soxr failed");
  output.resize(produced);
  return output;
}

// The quality is a template parameter so that each instance is a plain function whose address fits
// Resampler's pointer.
template <int kConverter>
std::vector<float> libsamplerate(const CapturedAudio& audio) {
  const auto mono = mix_down(audio);
  const double ratio = static_cast<double>(TARGET_SAMPLE_RATE) / audio.sample_rate;
  std::vector<float> output(static_cast<std::size_t>(std::ceil(mono.size() * ratio)) + 16);
  SRC_DATA data{};
  data.data_in = mono.data();
  data.input_frames = static_cast<long>(mono.size());
  data.data_out = output.data();
  data.output_frames = static_cast<long>(output.size());
  data.src_ratio = ratio;
  if (const int error = src_simple(&data, kConverter, 1); error != 0)
    throw std::runtime_error(src_strerror(error));
  // Only the frames actually generated are kept; the rest of the buffer is unused room.
  output.resize(static_cast<std::size_t>(data.output_frames_gen));
  return output;
}

}  // namespace

const std::vector<Resampler>& resamplers() {
  static const std::vector<Resampler> all = {
      {"ours", &ours},
      {"soxr_hq", &soxr_high_quality},
      {"src_best", &libsamplerate<SRC_SINC_BEST_QUALITY>},
      {"src_medium", &libsamplerate<SRC_SINC_MEDIUM_QUALITY>},
      {"src_fastest", &libsamplerate<SRC_SINC_FASTEST>},
  };
  return all;
}

CapturedAudio tone(double frequency, std::uint32_t rate, std::uint16_t channels, double seconds,
                   float amplitude) {
  // For example, 2 s at 44100 Hz give 88200 frames, which is 176400 samples in stereo.
  const auto frames = static_cast<std::size_t>(seconds * rate);
  CapturedAudio audio{{}, rate, channels};
  audio.samples.reserve(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    // The phase is computed from the frame index, not summed step by step, so rounding errors do
    // not build up over a long tone.
    const auto value = static_cast<float>(
        amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    audio.samples.insert(audio.samples.end(), channels, value);
  }
  return audio;
}

}  // namespace vorla::bench
