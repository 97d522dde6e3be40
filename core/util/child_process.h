#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/util/error.h"
#include "core/util/file_descriptor.h"

namespace vorla {

// The thread that forks every child. It lives as long as the process does: the system
// kills a child with the thread that forked it.
inline constexpr std::string_view CHILD_FORKING_THREAD_NAME = "vorla-children";

// How a child process ended: by exiting with a code, or by a signal.
struct ExitStatus {
  enum class Kind { Exited, Signalled };
  Kind kind;
  int value;  // the exit code or the signal number

  bool operator==(const ExitStatus&) const = default;
};

// Descriptors a child gets as its standard input, output and error; -1 for the null device.
// The child gets copies; the caller keeps and closes its own.
struct ChildStreams {
  int input = -1;
  int output = -1;
  int errors = -1;
};

// A child process whose standard streams are the null device unless `ChildStreams` says
// otherwise; it inherits the working folder and the environment. The object owns the child:
// dropping it kills the child (SIGKILL) unless it has already been reaped, and waits for it, so no
// zombie or stray process outlives its owner. The child never outlives this process either: however
// the process ends (killed, crashed), the system kills the child with it.
class ChildProcess {
 public:
  // Starts `program` (a path, not searched in PATH) with `arguments` after the program
  // name. Fails with the system's description when the program cannot be started.
  static Result<ChildProcess> start(const std::filesystem::path& program,
                                    std::span<const std::string> arguments,
                                    ChildStreams streams = {});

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

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}

  pid_t pid_ = -1;                   // -1 when moved from
  std::optional<ExitStatus> ended_;  // set once reaped
};

}  // namespace vorla
