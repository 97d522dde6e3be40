#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace vorla {

namespace channel_detail {

template <typename T>
struct Shared {
  std::mutex mutex;
  // An _any variable, so that a receiver can also wait for a stop request.
  std::condition_variable_any ready;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <typename T>
class Receiver;

// The sending end of an unbounded channel. Copies are further senders; the receiver
// learns that the channel is closed once every sender is gone.
template <typename T>
class Sender {
 public:
  Sender(const Sender& other) : shared_(other.shared_) { attach(); }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~Sender() { detach(); }

  // Queues the value without blocking. False when the receiver has been dropped.
  bool send(T value) const {
    {
      std::lock_guard lock(shared_->mutex);
      if (!shared_->receiver_alive)
        return false;
      shared_->queue.push_back(std::move(value));
    }
    shared_->ready.notify_one();
    return true;
  }

 private:
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();
  friend class Receiver<T>;

  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {
    attach();
  }
  void attach() {
    std::lock_guard lock(shared_->mutex);
    ++shared_->senders;
  }
  void detach() {
    if (!shared_)
      return;  // moved from
    bool last;
    {
      std::lock_guard lock(shared_->mutex);
      last = --shared_->senders == 0;
    }
    if (last)
      shared_->ready.notify_all();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// The one receiving end of an unbounded channel.
template <typename T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!shared_)
      return;
    std::lock_guard lock(shared_->mutex);
    shared_->receiver_alive = false;
    shared_->queue.clear();
  }

  // Blocks until a value arrives. Empty once the queue is drained and every sender is gone.
  std::optional<T> recv() {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    return pop_locked();
  }

  // As recv, and also empty once a stop is requested on `stop` and nothing is queued.
  std::optional<T> recv(std::stop_token stop) {
    std::unique_lock lock(shared_->mutex);
    const bool arrived = shared_->ready.wait(
        lock, stop, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    if (!arrived)
      return std::nullopt;
    return pop_locked();
  }

  // As recv, but waits at most `timeout`: empty also when it passes first, with the channel
  // still open (closed() tells the two apart).
  template <typename Rep, typename Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait_for(lock, timeout,
                            [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    return pop_locked();
  }

  // True once every sender is gone and nothing is left to receive.
  bool closed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->senders == 0 && shared_->queue.empty();
  }

  // The next queued value, if there is one, without waiting.
  std::optional<T> try_recv() {
    std::lock_guard lock(shared_->mutex);
    return pop_locked();
  }

  // A further sender into this channel; the channel stays open while it lives.
  Sender<T> make_sender() const { return Sender<T>(shared_); }

 private:
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();

  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}

  std::optional<T> pop_locked() {
    if (shared_->queue.empty())
      return std::nullopt;
    std::optional<T> value(std::move(shared_->queue.front()));
    shared_->queue.pop_front();
    return value;
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace vorla
