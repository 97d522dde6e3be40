#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "core/util/clock.h"
#include "core/util/error.h"

namespace vorla {

// One named thread that runs tasks one at a time: each once its time has come on the
// runner's clock, in the order of those times, and tasks with the same time in the order
// they were posted. The thread waits for a delayed task through the clock, so a test's
// ManualClock drives the delays and counts the waiting thread as one sleeper.
class TaskRunner {
 public:
  using Task = std::move_only_function<void()>;

  // Starts the thread `name` (see set_current_thread_name). The clock must outlive the
  // runner. Fails only when the system cannot create a thread.
  static Result<std::unique_ptr<TaskRunner>> start(std::string name, Clock& clock);

  // Stops the runner (see stop). Never destroy a runner from one of its own tasks.
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Queues `task` to run after those already due. False once the runner is stopping: the
  // task is refused and dropped unrun.
  bool post(Task task);
  // Queues `task` to run once `delay` has passed on the clock, measured from now. False,
  // and the task dropped, once the runner is stopping.
  bool post_after(Clock::Duration delay, Task task);

  // Drops every task that has not begun, delayed or not, lets a running task finish and
  // joins the thread. Posts from then on are refused. Returns at once when called again.
  void stop();

  // Asked to stop once stop() begins: a long task may watch it to end early.
  std::stop_token stop_token() const { return stop_requested_.get_token(); }

  const std::string& name() const { return name_; }

 private:
  TaskRunner(std::string name, Clock& clock);
  bool queue(Clock::Instant when, Task task);
  void run();
  // The next task once it is due; empty when the runner stops first.
  std::optional<Task> next_task();

  const std::string name_;
  Clock& clock_;
  std::mutex mutex_;
  std::condition_variable wanted_;  // a task is queued, or the runner stops
  // A multimap keeps tasks with the same time in the order they were inserted.
  std::multimap<Clock::Instant, Task> tasks_;
  // While the thread sleeps on the clock: the time it sleeps for, and the means to wake it
  // when an earlier task comes or the runner stops.
  std::optional<Clock::Instant> sleeping_until_;
  std::stop_source wake_;
  bool stopping_ = false;
  std::stop_source stop_requested_;
  std::jthread thread_;
};

}  // namespace vorla
