#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

#include "core/util/child_command.h"
#include "core/util/error.h"
#include "core/util/file_descriptor.h"

namespace vorla {

// How a child process ended: by exiting with a code, or by a signal.
struct ExitStatus {
  enum class Kind { Exited, Signalled };
  Kind kind;
  int value;  // the exit code or the signal number

  bool operator==(const ExitStatus&) const = default;
};

// A child process, started as its `ChildCommand` says. The object owns the child: dropping it
// kills the child (SIGKILL; its process group, if it leads one) unless it has already been
// reaped, and waits for it, so no zombie or stray process outlives its owner. The child never
// outlives this process either: however the process ends (killed, crashed), the system kills
// the child with it.
class ChildProcess {
 public:
  // Returns once the program runs. Fails with the system's description when it cannot be
  // started.
  static Result<ChildProcess> start(const ChildCommand& command);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t id() const { return pid_; }

  // Without waiting: how the child ended, or nothing while it still runs. A child found
  // ended is reaped, and the same status is given again on later calls.
  Result<std::optional<ExitStatus>> try_wait();

  // Waits up to `limit` for the child to end: how it ended, or nothing while it still runs.
  Result<std::optional<ExitStatus>> wait_for(std::chrono::milliseconds limit);

  // A descriptor that becomes readable once the child has ended, for a poll() beside
  // others. Fails once the child has been reaped.
  Result<UniqueFd> end_notifier() const;

  // Kills the child unless it has been reaped, then waits until it is gone.
  void kill_and_wait();

  // Asks the child (its process group, if it leads one) to end with SIGTERM, gives it up to
  // `grace` to do so, and kills what is left then.
  void stop(std::chrono::milliseconds grace);

  // Once the child has been reaped: the largest resident set it had, in KiB.
  std::optional<long> peak_resident_kib() const;

 private:
  ChildProcess(pid_t pid, bool leads_group) : pid_(pid), leads_group_(leads_group) {}

  // Sends `signal` to the child, or to its process group if it leads one.
  void signal_child(int signal) const;
  // Collects the child's end with wait4 `options`: false while it still runs.
  Result<bool> reap(int options);

  pid_t pid_ = -1;  // -1 when moved from
  bool leads_group_ = false;
  struct End {
    ExitStatus status;
    long peak_resident_kib;
  };
  std::optional<End> ended_;  // set once reaped
};

// Starts `command` as a process that nobody waits for: it is handed to init at once, in a
// session of its own, so it never lingers as a zombie of ours and lives on when this process
// ends. Returns once it runs; fails with the system's text when it cannot be started.
Result<void> start_detached_process(const ChildCommand& command);

}  // namespace vorla
