/*
 * Implements the stepping clock, whose time moves only when something sleeps on it, and a helper
 * that starts the fake server with such a clock.
 */
#include "engine/llama/testing/llama_test_support.h"

#include <thread>

namespace vorla::testing {

Clock::WallTime SteppingClock::wall_now() const {
  return WallTime{} + std::chrono::duration_cast<WallTime::duration>(elapsed_);
}

bool SteppingClock::sleep_until(Instant deadline, std::stop_token) {
  // A deadline already reached is not recorded as a sleep and leaves the time alone.
  if (deadline > now()) {
    sleeps_.push_back(deadline - now());
    elapsed_ = deadline - Instant{};
    std::this_thread::sleep_for(real_pause_);
  }
  return true;
}

Result<StartedLlama> start_fake_llama(const FakeLlama& fake, const LlamaTimeouts& timeouts,
                                      bool use_gpu) {
  SteppingClock clock;
  return start_llama_server(FakeLlama::executable(), fake.model(), use_gpu, clock, timeouts);
}

}  // namespace vorla::testing
