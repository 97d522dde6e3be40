#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/audio/captured_audio.h"
#include "core/audio/sinc_resampler.h"

namespace vorla {

// The rate speech recognition takes.
inline constexpr std::uint32_t TARGET_SAMPLE_RATE = 16000;
// Input frames per converter call.
inline constexpr std::size_t RESAMPLER_CHUNK = 1024;

// Mixes a recording down to mono (the mean of each frame's channels; a trailing partial frame
// is dropped) and converts it to TARGET_SAMPLE_RATE, aligned with the input and
// round(frames × 16000 / rate) samples long, as its samples arrive: the converter is fed in
// whole blocks of RESAMPLER_CHUNK frames as soon as they are complete, so that at the end
// only the last block and the flush are left. The result is the same, bit for bit, however
// the samples are split between calls.
class Mono16kConverter {
 public:
  Mono16kConverter(std::uint32_t sample_rate, std::uint16_t channels);

  // The next interleaved samples; a frame may continue in the next call.
  void push(std::span<const float> samples);

  // The whole recording converted. Empty when it is empty or its rate cannot be converted
  // (logged).
  std::vector<float> finish() &&;

 private:
  // Takes mono samples: at 16 kHz as they are, else into the block, feeding the converter
  // every time the block is complete.
  void take(std::span<const float> mono);
  // Feeds the converter one block of RESAMPLER_CHUNK samples.
  void convert(std::span<const float> block, SincResampler& converter);
  // The converter, made for the first sample; empty when the rate cannot be converted.
  SincResampler* resampler();

  std::uint32_t sample_rate_;
  std::uint16_t channels_;
  std::size_t frames_ = 0;
  // The samples of a frame that the next push completes.
  std::vector<float> partial_frame_;
  // The frames of the latest push, mixed down.
  std::vector<float> mixed_;
  // Mono samples not yet fed to the converter: fewer than one block.
  std::vector<float> block_;
  std::optional<SincResampler> resampler_;
  bool resampler_failed_ = false;
  // How many of the converter's first outputs, which stand for the time before the
  // recording (its delay), are still to come and be dropped.
  std::size_t delay_to_drop_ = 0;
  // Everything converted so far; at 16 kHz the mono samples themselves.
  std::vector<float> output_;
};

// The same conversion of a whole recording at once.
std::vector<float> to_mono_16k(const CapturedAudio& audio);

}  // namespace vorla
