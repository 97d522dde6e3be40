#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace vorla {

// The loudness of the latest capture buffer, shared between the real-time callback and
// readers as the bit pattern of a float in one atomic word. Readers may see any recent value.
class LevelCell {
 public:
  void store(float level) {
    bits_.store(std::bit_cast<std::uint32_t>(level), std::memory_order_relaxed);
  }
  float load() const { return std::bit_cast<float>(bits_.load(std::memory_order_relaxed)); }

 private:
  std::atomic<std::uint32_t> bits_{std::bit_cast<std::uint32_t>(0.0f)};
};

}  // namespace vorla
