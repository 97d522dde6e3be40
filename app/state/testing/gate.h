#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vorla::testing {

// Holds threads at a point of a test's choosing until the test opens it. Tells the test
// when a thread has arrived.
class Gate {
 public:
  // Called by the held thread: announces its arrival and waits (real time, at most 10 s).
  void pass() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait_for_arrival(int count = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

}  // namespace vorla::testing
