/*
 * Gathers a recording's samples as floats. append converts and adds them while take_into copies
 * them out and empties the store, both under one mutex, so a sample is handed over once and in
 * order.
 */
#include "core/audio/capture_buffer.h"

#include <cmath>
#include <cstdint>
#include <span>

namespace vorla {
namespace {

float to_float(float sample) {
  return sample;
}
float to_float(std::int16_t sample) {
  return static_cast<float>(sample) / 32768.0f;
}

}  // namespace

CaptureBuffer::CaptureBuffer(std::size_t capacity) {
  samples_.reserve(capacity);
}

std::optional<float> CaptureBuffer::append(SampleBuffer buffer) {
  return std::visit(
      [this](auto samples) -> std::optional<float> {
        // An empty buffer would make the mean below zero divided by zero.
        if (samples.empty())
          return std::nullopt;
        float sum_of_squares = 0.0f;
        {
          std::lock_guard lock(mutex_);
          const std::size_t start = samples_.size();
          samples_.resize(start + samples.size());
          // Taken after the resize, which may move the storage.
          float* out = samples_.data() + start;
          for (std::size_t i = 0; i < samples.size(); ++i) {
            const float value = to_float(samples[i]);
            out[i] = value;
            sum_of_squares += value * value;
          }
        }
        // For {0.6, -0.8} this is sqrt(1.0 / 2), about 0.707; it needs no lock.
        return std::sqrt(sum_of_squares / static_cast<float>(samples.size()));
      },
      buffer);
}

void CaptureBuffer::take_into(std::vector<float>& samples) {
  std::lock_guard lock(mutex_);
  samples.assign(samples_.begin(), samples_.end());
  samples_.clear();
}

}  // namespace vorla
