#pragma once

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace vorla {

// A value behind its own lock, reachable only by copying it out or swapping it. Neither
// leaves the lock held while the caller works with the value; an old value that is
// expensive to drop (a server process, an engine) is returned so that it is dropped after
// the lock is released.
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

 private:
  mutable Mutex mutex_;
  T value_{};
};

}  // namespace vorla
