#pragma once

#include <cstdint>
#include <vector>

namespace vorla {

// One finished recording: samples interleaved by channel exactly as the device delivered
// them, nominally in -1.0 .. 1.0. The empty recording has no samples, rate 0 and 0 channels.
struct CapturedAudio {
  std::vector<float> samples;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;

  bool operator==(const CapturedAudio&) const = default;
};

}  // namespace vorla
