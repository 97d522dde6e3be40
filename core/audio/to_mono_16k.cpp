#include "core/audio/to_mono_16k.h"

#include <cmath>
#include <span>
#include <utility>

#include "core/audio/audio_log.h"
#include "core/audio/sinc_resampler.h"

namespace vorla {
namespace {

std::vector<float> mix_down(std::vector<float> samples, std::uint16_t channels) {
  if (channels <= 1)
    return samples;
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

std::vector<float> to_mono_16k(CapturedAudio audio) {
  std::vector<float> mono = mix_down(std::move(audio.samples), audio.channels);
  if (audio.sample_rate == TARGET_SAMPLE_RATE)
    return mono;
  if (mono.empty())
    return {};
  auto resampler = SincResampler::create(audio.sample_rate, TARGET_SAMPLE_RATE);
  if (!resampler) {
    audio_log().error("resampler setup failed: {}", resampler.error().display());
    return {};
  }

  const std::size_t frames = mono.size();
  const std::size_t delay = resampler->output_delay();
  const auto expected = static_cast<std::size_t>(std::round(frames * resampler->ratio()));
  // Silence at the end flushes the filter, so that the last input sample reaches the output.
  mono.resize(round_up(frames + 2 * delay + RESAMPLER_CHUNK, RESAMPLER_CHUNK), 0.0f);

  std::vector<float> output;
  output.reserve(static_cast<std::size_t>(std::ceil(mono.size() * resampler->ratio())) + 1);
  for (std::size_t start = 0; start < mono.size(); start += RESAMPLER_CHUNK)
    resampler->process(std::span(mono).subspan(start, RESAMPLER_CHUNK), output);

  output.resize(std::min(delay + expected, output.size()));
  output.erase(output.begin(),
               output.begin() + static_cast<std::ptrdiff_t>(std::min(delay, output.size())));
  return output;
}

}  // namespace vorla
