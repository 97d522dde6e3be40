#include "core/util/task_runner.h"

#include "core/util/thread.h"

namespace vorla {

TaskRunner::TaskRunner(std::string name, Clock& clock) : name_(std::move(name)), clock_(clock) {}

Result<std::unique_ptr<TaskRunner>> TaskRunner::start(std::string name, Clock& clock) {
  std::unique_ptr<TaskRunner> runner(new TaskRunner(name, clock));
  runner->thread_ = VORLA_TRY(start_named_thread(
      std::move(name), [runner = runner.get()](std::stop_token) { runner->run(); }));
  return runner;
}

TaskRunner::~TaskRunner() {
  stop();
}

bool TaskRunner::post(Task task) {
  return queue(clock_.now(), std::move(task));
}

bool TaskRunner::post_after(Clock::Duration delay, Task task) {
  return queue(clock_.now() + delay, std::move(task));
}

bool TaskRunner::queue(Clock::Instant when, Task task) {
  std::stop_source wake{std::nostopstate};
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return false;
    tasks_.emplace(when, std::move(task));
    if (sleeping_until_ && when < *sleeping_until_)
      wake = wake_;
  }
  wanted_.notify_one();
  wake.request_stop();
  return true;
}

void TaskRunner::stop() {
  std::multimap<Clock::Instant, Task> dropped;
  std::stop_source wake{std::nostopstate};
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
    wake = wake_;
  }
  wanted_.notify_all();
  wake.request_stop();
  stop_requested_.request_stop();
  // A task that stops its own runner cannot wait for itself; the owner's stop joins.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
  // The dropped tasks, and what they hold, go here: on the caller's thread, with no lock.
}

void TaskRunner::run() {
  while (std::optional<Task> task = next_task())
    (*task)();
}

std::optional<TaskRunner::Task> TaskRunner::next_task() {
  for (;;) {
    Clock::Instant due;
    {
      std::unique_lock lock(mutex_);
      wanted_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (stopping_)
        return std::nullopt;
      due = tasks_.begin()->first;
    }
    // The clock has a lock of its own, so it is read with this one let go.
    const bool is_due = clock_.now() >= due;
    std::stop_token wake;
    {
      std::lock_guard lock(mutex_);
      if (stopping_)
        return std::nullopt;
      if (is_due) {
        // Tasks queued meanwhile may come first, but only ones due even sooner.
        auto first = tasks_.begin();
        Task task = std::move(first->second);
        tasks_.erase(first);
        return task;
      }
      due = tasks_.begin()->first;  // an earlier task may have come meanwhile
      sleeping_until_ = due;
      wake_ = std::stop_source();
      wake = wake_.get_token();
    }
    clock_.sleep_until(due, std::move(wake));
    std::lock_guard lock(mutex_);
    sleeping_until_.reset();
  }
}

}  // namespace vorla
