#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "core/util/error.h"
#include "core/util/thread.h"

namespace vorla {

// Threads of one name for pieces of work that may run side by side, each on a thread of its
// own (unlike a TaskRunner, which runs one task after the other). stop() asks the running
// ones to end and joins them all.
class WorkerThreads {
 public:
  explicit WorkerThreads(std::string name) : name_(std::move(name)) {}
  // Stops the workers (see stop); so the work must not own what owns this.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts `work` on a new thread. Fails once stop() has begun (the work is dropped unrun)
  // or when the system cannot create a thread.
  Result<void> start(std::move_only_function<void()> work);

  // Requests a stop on stop_token(), waits for every running piece of work to finish and
  // joins its thread. Starts from then on fail. Never call it from one of the workers.
  void stop();

  // Asked to stop once stop() begins: long work may watch it to end early.
  std::stop_token stop_token() const { return stop_requested_.get_token(); }

  const std::string& name() const { return name_; }

  // Threads started and not yet joined: those of running work, and those of finished work
  // until the next start joins them.
  std::size_t threads() const;

 private:
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  const std::string name_;
  std::stop_source stop_requested_;
  mutable std::mutex mutex_;
  bool stopping_ = false;
  // Workers whose work has finished are joined at the next start, so that the list does
  // not grow with every piece of work.
  std::list<Worker> workers_;
};

}  // namespace vorla
