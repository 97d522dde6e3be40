/*
 * Provides a clock that sleeps in real time and a manual one whose time moves only through
 * advance(). In the manual clock, mutex_ guards elapsed_ and deadlines_, and changed_ announces
 * changes to either. A controlling thread can thus wait for sleepers to register, advance the
 * time, then wait until they have left.
 */
#include "core/util/clock.h"

#include <iterator>
#include <thread>

namespace vorla {

bool RealClock::sleep_until(Instant deadline, std::stop_token wake) {
  // Nothing but the stop request and the deadline ends this wait, so the lock and the
  // variable are private to it.
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // The predicate is never true, so a spurious wakeup just resumes the wait.
  woken.wait_until(lock, wake, deadline, [] { return false; });
  return now() >= deadline;
}

Clock& real_clock() {
  static RealClock clock;
  return clock;
}

ManualClock::ManualClock(WallTime wall_start) : wall_start_(wall_start) {}

Clock::Instant ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return Instant{} + elapsed_;
}

Clock::WallTime ManualClock::wall_now() const {
  std::lock_guard lock(mutex_);
  return wall_start_ + std::chrono::duration_cast<WallTime::duration>(elapsed_);
}

bool ManualClock::sleep_until(Instant deadline, std::stop_token wake) {
  std::unique_lock lock(mutex_);
  // now() is Instant{} plus elapsed_, so this offset compares directly with elapsed_.
  const Duration since_start = deadline - Instant{};
  const auto entry = deadlines_.insert(since_start);
  changed_.notify_all();
  changed_.wait(lock, wake, [&] { return elapsed_ >= since_start; });
  // Erasing by iterator removes this sleeper's entry alone, even if others share the deadline.
  deadlines_.erase(entry);
  changed_.notify_all();
  return elapsed_ >= since_start;
}

void ManualClock::advance(Duration duration) {
  {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
  }
  changed_.notify_all();
}

bool ManualClock::wait_for_sleepers(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    // Sleepers already due but not yet awake still have entries, so they are skipped: at 5 s
    // elapsed, deadlines of 5, 5 and 8 s count as one.
    const auto still_ahead = std::distance(deadlines_.upper_bound(elapsed_), deadlines_.end());
    return static_cast<std::size_t>(still_ahead) >= count;
  });
}

bool ManualClock::wait_until_no_sleepers(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return deadlines_.empty(); });
}

}  // namespace vorla
