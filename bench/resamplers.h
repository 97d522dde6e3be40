#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/audio/captured_audio.h"

namespace vorla::bench {

// One way to turn a recording into 16 kHz mono: ours, or a peer library after the same
// mix-down.
struct Resampler {
  std::string name;
  std::vector<float> (*to_mono_16k)(const CapturedAudio& audio);
};

// Ours first, then libsoxr (high quality) and libsamplerate (best, medium, fastest sinc).
const std::vector<Resampler>& resamplers();

// Interleaved samples of a sine tone, the same in every channel.
CapturedAudio tone(double frequency, std::uint32_t rate, std::uint16_t channels, double seconds,
                   float amplitude = 0.5f);

}  // namespace vorla::bench
