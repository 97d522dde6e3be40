#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/audio/captured_audio.h"

namespace vorla {

// The rate speech recognition takes.
inline constexpr std::uint32_t TARGET_SAMPLE_RATE = 16000;
// Input frames per converter call.
inline constexpr std::size_t RESAMPLER_CHUNK = 1024;

// Mixes a recording down to mono (the mean of each frame's channels; a trailing partial frame
// is dropped) and converts it to TARGET_SAMPLE_RATE, aligned with the input and
// round(frames × 16000 / rate) samples long. Empty when the recording is empty or its rate
// cannot be converted.
std::vector<float> to_mono_16k(const CapturedAudio& audio);

}  // namespace vorla
