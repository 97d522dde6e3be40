#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "core/audio/capture_host.h"

namespace vorla {

// The samples of one recording, appended by the real-time callback and taken out now and
// then by the audio thread. The capacity given at construction is a preallocation, not a
// limit.
class CaptureBuffer {
 public:
  explicit CaptureBuffer(std::size_t capacity);

  // Appends every sample in order as a float (a 16-bit sample s becomes s / 32768) and
  // returns the root mean square of this buffer's samples; empty for an empty buffer.
  std::optional<float> append(SampleBuffer buffer);

  // Moves every sample appended since the last take into `samples`, replacing what it held.
  // The copy keeps this buffer's room, so that the callback goes on appending without
  // allocating; with room in `samples` for them, it allocates nothing either.
  void take_into(std::vector<float>& samples);

 private:
  std::mutex mutex_;
  std::vector<float> samples_;
};

}  // namespace vorla
