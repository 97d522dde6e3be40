/*
 * Passes at most one value from one thread to another. make_oneshot ties a sender and a receiver
 * to one shared state; sending, or destroying the sender, completes that state and wakes the
 * receiver, which blocks in recv until then. The state lives as long as either end holds it, so
 * the ends may be destroyed in any order.
 */
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vorla {

namespace oneshot_detail {

template <typename T>
struct Shared {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<T> value;
  // Set by an answer and by a drop alike; whether value is filled tells them apart.
  bool sender_gone = false;
};

}  // namespace oneshot_detail

template <typename T>
class OneshotReceiver;

// Answers once. Dropping it unanswered tells the receiver that no answer will come.
template <typename T>
class OneshotSender {
 public:
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&& other) noexcept {
    // The old state goes to other, so its receiver learns of the drop when other is destroyed, not
    // here.
    std::swap(shared_, other.shared_);
    return *this;
  }
  OneshotSender(const OneshotSender&) = delete;
  OneshotSender& operator=(const OneshotSender&) = delete;
  ~OneshotSender() { finish(std::nullopt); }

  void send(T value) && { finish(std::move(value)); }

 private:
  template <typename U>
  friend std::pair<OneshotSender<U>, OneshotReceiver<U>> make_oneshot();

  explicit OneshotSender(std::shared_ptr<oneshot_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}

  void finish(std::optional<T> value) {
    // Taking the pointer out makes later calls do nothing, so the destructor that runs after send
    // cannot overwrite the answer. The local copy keeps the state alive through the notify.
    auto shared = std::exchange(shared_, nullptr);
    if (!shared)
      return;
    {
      std::lock_guard lock(shared->mutex);
      shared->value = std::move(value);
      shared->sender_gone = true;
    }
    shared->done.notify_all();
  }

  std::shared_ptr<oneshot_detail::Shared<T>> shared_;
};

template <typename T>
class OneshotReceiver {
 public:
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&&) noexcept = default;
  OneshotReceiver(const OneshotReceiver&) = delete;
  OneshotReceiver& operator=(const OneshotReceiver&) = delete;

  // Blocks until the answer arrives; empty when the sender was dropped without answering.
  std::optional<T> recv() && {
    std::unique_lock lock(shared_->mutex);
    // The predicate lets recv return at once if the answer came first, and ignores spurious
    // wake-ups.
    shared_->done.wait(lock, [&] { return shared_->sender_gone; });
    return std::move(shared_->value);
  }

 private:
  template <typename U>
  friend std::pair<OneshotSender<U>, OneshotReceiver<U>> make_oneshot();

  explicit OneshotReceiver(std::shared_ptr<oneshot_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}

  std::shared_ptr<oneshot_detail::Shared<T>> shared_;
};

template <typename T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot() {
  auto shared = std::make_shared<oneshot_detail::Shared<T>>();
  return {OneshotSender<T>(shared), OneshotReceiver<T>(shared)};
}

}  // namespace vorla
