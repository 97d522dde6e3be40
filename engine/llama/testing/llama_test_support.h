#pragma once

#include <chrono>
#include <vector>

#include "core/util/clock.h"
#include "engine/llama/llama_server.h"
#include "tests/tools/fake_llama.h"

namespace vorla::testing {

// A clock for one thread that jumps ahead by each sleep at once, so three minutes of health
// polling pass in moments. Each sleep also pauses for `real_pause` of real time, which
// gives a starting child process the moments it needs to come up.
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(std::chrono::milliseconds real_pause = std::chrono::milliseconds(5))
      : real_pause_(real_pause) {}

  Instant now() const override { return Instant{} + elapsed_; }
  WallTime wall_now() const override;
  bool sleep_until(Instant deadline, std::stop_token wake) override;

  Duration elapsed() const { return elapsed_; }
  const std::vector<Duration>& sleeps() const { return sleeps_; }

 private:
  std::chrono::milliseconds real_pause_;
  Duration elapsed_{};
  std::vector<Duration> sleeps_;
};

// Starts the fake llama-server with `fake`'s behaviour, polling on a SteppingClock.
Result<StartedLlama> start_fake_llama(const FakeLlama& fake, const LlamaTimeouts& timeouts = {},
                                      bool use_gpu = false);

}  // namespace vorla::testing
