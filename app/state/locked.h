#pragma once

#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>

namespace vorla {

// A value behind its own lock, reachable only by copying it out, swapping it, or changing
// it in one step. None leaves the lock held while the caller works with the value; an old
// value that is expensive to drop (a server process, an engine) is returned so that it is
// dropped after the lock is released.
template <typename T, typename Mutex = std::mutex>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}

  T get() const {
    if constexpr (std::is_same_v<Mutex, std::shared_mutex>) {
      std::shared_lock lock(mutex_);
      return value_;
    } else {
      std::lock_guard lock(mutex_);
      return value_;
    }
  }

  // For values that are cheap to drop.
  void store(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

  [[nodiscard]] T exchange(T value) {
    std::lock_guard lock(mutex_);
    std::swap(value_, value);
    return value;
  }

  // Runs `change` on the value under the lock and returns what it returns, so that a
  // decision made on the value and the change it leads to are one step. `change` must be
  // brief and must not block or take this lock again.
  template <typename Change>
  std::invoke_result_t<Change, T&> update(Change&& change) {
    std::lock_guard lock(mutex_);
    return std::forward<Change>(change)(value_);
  }

 private:
  mutable Mutex mutex_;
  T value_{};
};

}  // namespace vorla
