#include "core/audio/to_mono_16k.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "core/audio/audio_log.h"
#include "core/audio/sinc_resampler.h"

namespace vorla {
namespace {

// The mean of each frame's channels; empty when the samples are mono already.
std::vector<float> mix_down(std::span<const float> samples, std::uint16_t channels) {
  if (channels <= 1)
    return {};
  const std::size_t frames = samples.size() / channels;
  std::vector<float> mono(frames);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float* first = samples.data() + frame * channels;
    float sum = 0.0f;
    for (std::size_t channel = 0; channel < channels; ++channel)
      sum += first[channel];
    mono[frame] = sum / static_cast<float>(channels);
  }
  return mono;
}

std::size_t round_up(std::size_t value, std::size_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

std::vector<float> to_mono_16k(const CapturedAudio& audio) {
  const std::vector<float> mixed = mix_down(audio.samples, audio.channels);
  const std::span<const float> mono = audio.channels <= 1 ? std::span(audio.samples) : mixed;
  if (audio.sample_rate == TARGET_SAMPLE_RATE)
    return {mono.begin(), mono.end()};
  if (mono.empty())
    return {};
  auto resampler = SincResampler::create(audio.sample_rate, TARGET_SAMPLE_RATE);
  if (!resampler) {
    audio_log->error("resampler setup failed: {}", resampler.error().display());
    return {};
  }

  const std::size_t delay = resampler->output_delay();
  const auto expected = static_cast<std::size_t>(std::round(mono.size() * resampler->ratio()));
  // Silence after the end flushes the filter, so that the last input sample reaches the
  // output; the blocks past the end are fed from a zero-filled copy.
  const std::size_t padded = round_up(mono.size() + 2 * delay + RESAMPLER_CHUNK, RESAMPLER_CHUNK);
  std::vector<float> output;
  output.reserve(static_cast<std::size_t>(std::ceil(padded * resampler->ratio())) + 1);
  std::vector<float> tail(RESAMPLER_CHUNK);
  for (std::size_t start = 0; start < padded; start += RESAMPLER_CHUNK) {
    if (start + RESAMPLER_CHUNK <= mono.size()) {
      resampler->process(mono.subspan(start, RESAMPLER_CHUNK), output);
      continue;
    }
    const auto rest = mono.subspan(std::min(start, mono.size()));
    std::fill(std::copy(rest.begin(), rest.end(), tail.begin()), tail.end(), 0.0f);
    resampler->process(tail, output);
  }

  output.resize(std::min(delay + expected, output.size()));
  output.erase(output.begin(),
               output.begin() + static_cast<std::ptrdiff_t>(std::min(delay, output.size())));
  return output;
}

}  // namespace vorla
