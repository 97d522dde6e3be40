/*
 * Runs each piece of work on its own thread and keeps the threads in a list until they are joined.
 * A shared flag tells the next start which workers are done. Joining happens outside the mutex.
 */
#include "core/util/worker_threads.h"

#include <iterator>

namespace vorla {

WorkerThreads::~WorkerThreads() {
  stop();
}

Result<void> WorkerThreads::start(std::move_only_function<void()> work) {
  // Declared before the lock, so it is destroyed after the unlock and the joins do not hold up
  // other callers.
  std::list<Worker> finished;
  std::lock_guard lock(mutex_);
  if (stopping_)
    return fail(name_ + " is stopping; the work is dropped");
  for (auto it = workers_.begin(); it != workers_.end();) {
    // Taken before the splice, which moves the node into the other list.
    auto next = std::next(it);
    if (it->finished->load())
      finished.splice(finished.end(), workers_, it);
    it = next;
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto thread =
      VORLA_TRY(start_named_thread(name_, [work = std::move(work), done](std::stop_token) mutable {
        work();
        work = nullptr;  // what the work holds goes before the thread counts as finished
        done->store(true);
      }));
  workers_.push_back({std::move(thread), std::move(done)});
  return {};
}

std::size_t WorkerThreads::threads() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

void WorkerThreads::stop() {
  std::list<Worker> running;
  {
    // Setting the flag and taking the list under one lock means no start can slip a worker in
    // between. A second stop finds an empty list.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    running.swap(workers_);
  }
  stop_requested_.request_stop();
  running.clear();  // joins each, with no lock held
}

}  // namespace vorla
