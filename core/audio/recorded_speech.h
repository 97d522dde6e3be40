#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorla {

// A finished recording as speech recognition takes it: mono at 16 kHz, converted while the
// recording ran (see Mono16kConverter), with what the device delivered counted. The empty
// recording has no samples, rate 0 and 0 channels.
struct RecordedSpeech {
  std::vector<float> samples;
  // The device's rate and channel count, and how many samples it delivered, all channels.
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::size_t captured_samples = 0;

  // The length as captured: captured samples ÷ rate ÷ channels; 0 without a rate or channels.
  double seconds() const {
    if (sample_rate == 0 || channels == 0)
      return 0.0;
    return static_cast<double>(captured_samples) / sample_rate / channels;
  }

  bool operator==(const RecordedSpeech&) const = default;
};

}  // namespace vorla
