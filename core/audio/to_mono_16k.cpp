/*
 * Mixes interleaved samples down to mono and brings them to the target rate in blocks of fixed
 * size. push() averages whole frames and hands them to take(), which fills block_ and sends each
 * full block through convert() into the output. What a call leaves over waits in partial_frame_ or
 * block_ for the next one. finish() flushes the filter with silence, trims the result and moves it
 * out, so it ends the converter's use.
 */
#include "core/audio/to_mono_16k.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/audio/audio_log.h"

namespace vorla {
namespace {

float mean(std::span<const float> frame) {
  float sum = 0.0f;
  for (const float sample : frame)
    sum += sample;
  return sum / static_cast<float>(frame.size());
}

// round_up(1025, 1024) is 2048, while 1024 stays 1024.
std::size_t round_up(std::size_t value, std::size_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

Mono16kConverter::Mono16kConverter(std::uint32_t sample_rate, std::uint16_t channels)
    : sample_rate_(sample_rate), channels_(channels) {
  block_.reserve(RESAMPLER_CHUNK);
}

void Mono16kConverter::push(std::span<const float> samples) {
  // Zero channels count as mono, which also keeps the divisions by channels_ below from dividing
  // by zero.
  if (channels_ <= 1) {
    take(samples);
    return;
  }
  mixed_.clear();
  if (!partial_frame_.empty()) {
    // Takes no more than the open frame lacks. If the push is too short even for that, samples
    // ends up empty and the frame stays open through the rest of the method.
    const auto rest = samples.first(std::min(channels_ - partial_frame_.size(), samples.size()));
    partial_frame_.insert(partial_frame_.end(), rest.begin(), rest.end());
    samples = samples.subspan(rest.size());
    if (partial_frame_.size() == channels_) {
      mixed_.push_back(mean(partial_frame_));
      partial_frame_.clear();
    }
  }
  const std::size_t frames = samples.size() / channels_;
  const std::size_t whole = frames * channels_;
  const std::size_t first = mixed_.size();
  mixed_.resize(first + frames);
  for (std::size_t frame = 0; frame < frames; ++frame)
    mixed_[first + frame] = mean(samples.subspan(frame * channels_, channels_));
  partial_frame_.insert(partial_frame_.end(), samples.begin() + static_cast<std::ptrdiff_t>(whole),
                        samples.end());
  take(mixed_);
}

void Mono16kConverter::take(std::span<const float> mono) {
  frames_ += mono.size();
  if (sample_rate_ == TARGET_SAMPLE_RATE) {
    output_.insert(output_.end(), mono.begin(), mono.end());
    return;
  }
  while (!mono.empty()) {
    const auto part = mono.first(std::min(RESAMPLER_CHUNK - block_.size(), mono.size()));
    block_.insert(block_.end(), part.begin(), part.end());
    mono = mono.subspan(part.size());
    if (block_.size() < RESAMPLER_CHUNK)
      break;
    // Without a converter the block is still cleared below, so block_ never outgrows one chunk.
    if (SincResampler* converter = resampler())
      convert(block_, *converter);
    block_.clear();
  }
}

void Mono16kConverter::convert(std::span<const float> block, SincResampler& converter) {
  converter.process(block, output_);
  // Dropped as soon as they are out, while the output is short, not moved from the front of
  // a long one at the end.
  const std::size_t dropped = std::min(delay_to_drop_, output_.size());
  output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(dropped));
  delay_to_drop_ -= dropped;
}

SincResampler* Mono16kConverter::resampler() {
  // Setup is tried once: the flag keeps later blocks from repeating the attempt and its log
  // message.
  if (!resampler_ && !resampler_failed_) {
    auto made = SincResampler::create(sample_rate_, TARGET_SAMPLE_RATE);
    if (made) {
      resampler_.emplace(std::move(*made));
      delay_to_drop_ = resampler_->output_delay();
    } else {
      audio_log->error("resampler setup failed: {}", made.error().display());
      resampler_failed_ = true;
    }
  }
  return resampler_ ? &*resampler_ : nullptr;
}

std::vector<float> Mono16kConverter::finish() && {
  // With no frames the converter is not even made, so an empty recording logs nothing, whatever
  // its rate.
  if (sample_rate_ == TARGET_SAMPLE_RATE || frames_ == 0)
    return std::move(output_);
  SincResampler* converter = resampler();
  if (!converter)
    return {};

  const std::size_t delay = converter->output_delay();
  const auto expected = static_cast<std::size_t>(std::round(frames_ * converter->ratio()));
  // Silence after the end flushes the filter, so that the last input sample reaches the
  // output: the last block is filled up with zeros, and further blocks of zeros follow.
  const std::size_t padded = round_up(frames_ + 2 * delay + RESAMPLER_CHUNK, RESAMPLER_CHUNK);
  // Only full blocks have left block_, so fed starts at a multiple of the chunk. In the example
  // above that is 47104 with 896 samples waiting: the first pass adds 128 zeros to them, the
  // second feeds zeros alone, and the loop ends at 49152.
  for (std::size_t fed = frames_ - block_.size(); fed < padded; fed += RESAMPLER_CHUNK) {
    block_.resize(RESAMPLER_CHUNK, 0.0f);
    convert(block_, *converter);
    block_.clear();
  }
  // The delay is gone from the front; what the flush gave past the recording's end goes.
  output_.resize(std::min(expected, output_.size()));
  return std::move(output_);
}

std::vector<float> to_mono_16k(const CapturedAudio& audio) {
  Mono16kConverter converter(audio.sample_rate, audio.channels);
  converter.push(audio.samples);
  return std::move(converter).finish();
}

}  // namespace vorla
