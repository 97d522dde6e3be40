#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <stop_token>

namespace vorla {

// Time as the program sees it. Everything that waits or times out goes through a Clock,
// so tests drive timers with a ManualClock instead of sleeping.
class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using Instant = std::chrono::steady_clock::time_point;
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;

  // Monotonic time, for measuring and deadlines.
  virtual Instant now() const = 0;
  // Calendar time, for dates shown or stored.
  virtual WallTime wall_now() const = 0;
  // Blocks the calling thread until `deadline` has come on this clock or a stop is requested
  // on `wake`, whichever is first. True when the deadline has come.
  virtual bool sleep_until(Instant deadline, std::stop_token wake) = 0;
  // The same for `duration` from now.
  bool sleep_for(Duration duration, std::stop_token wake = {}) {
    return sleep_until(now() + duration, std::move(wake));
  }
};

class RealClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  WallTime wall_now() const override { return std::chrono::system_clock::now(); }
  bool sleep_until(Instant deadline, std::stop_token wake) override;
};

// The process-wide real clock.
Clock& real_clock();

// A clock that moves only when a test advances it. Sleepers wake once the clock has
// been advanced past their deadline.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(WallTime wall_start = WallTime{});

  Instant now() const override;
  WallTime wall_now() const override;
  bool sleep_until(Instant deadline, std::stop_token wake) override;

  // Moves both times forward and wakes every sleeper whose deadline has come.
  void advance(Duration duration);
  // Blocks (in real time, at most `timeout`) until at least `count` threads sleep on
  // this clock with their deadline still ahead; false on time-out. Lets a test advance only
  // once a timer is armed, and see that a timer it advanced short of its deadline still
  // waits (a sleeper the clock has passed no longer counts, even before its thread runs).
  bool wait_for_sleepers(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Blocks (in real time, at most `timeout`) until no thread sleeps on this clock; false on
  // time-out. Lets a test see that every timer it advanced past has fired.
  bool wait_until_no_sleepers(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  mutable std::mutex mutex_;
  // An _any variable, so that a stop request on a sleeper's token wakes it too.
  std::condition_variable_any changed_;
  Duration elapsed_{};
  WallTime wall_start_;
  std::multiset<Duration> deadlines_;  // one per sleeping thread, until it has woken
};

}  // namespace vorla
