/*
 * Starts child processes and tracks each one until its end is collected. ended_ and pid_ steer
 * every later call: once ended_ is set or pid_ is -1, nothing is waited for and the kill paths
 * return early. reap() is where an end is collected and stored, so try_wait, wait_for and
 * kill_and_wait all go through it and later calls answer from the stored result. Destruction and
 * move assignment end in kill_and_wait, which blocks until the child is gone.
 */
#include "core/util/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "core/util/child_start.h"

namespace vorla {
namespace {

ExitStatus exit_status_from(int wait_status) {
  if (WIFSIGNALED(wait_status))
    return {ExitStatus::Kind::Signalled, WTERMSIG(wait_status)};
  return {ExitStatus::Kind::Exited, WEXITSTATUS(wait_status)};
}

}  // namespace

Result<ChildProcess> ChildProcess::start(const ChildCommand& command) {
  const pid_t pid = VORLA_TRY(fork_owned_child(command));
  return ChildProcess(pid, command.own_process_group);
}

Result<void> start_detached_process(const ChildCommand& command) {
  if (auto started = fork_detached_child(command); !started)
    return fail("could not start " + command.program.native(), std::move(started.error()));
  return {};
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      leads_group_(other.leads_group_),
      ended_(std::exchange(other.ended_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far must be gone before pid_ is overwritten, or nothing could reap it any
    // more. Without the self-check this would kill the very child being kept.
    kill_and_wait();
    pid_ = std::exchange(other.pid_, -1);
    leads_group_ = other.leads_group_;
    ended_ = std::exchange(other.ended_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  kill_and_wait();
}

Result<bool> ChildProcess::reap(int options) {
  if (ended_ || pid_ < 0)
    return true;
  int wait_status = 0;
  rusage usage{};
  // With WNOHANG a result of 0 means the child still runs; with options 0 the call blocks until it
  // ends.
  const pid_t result = wait_for_child(pid_, &wait_status, options, &usage);
  if (result < 0)
    return std::unexpected(os_error(errno));
  if (result == 0)
    return false;
  ended_ = End{exit_status_from(wait_status), usage.ru_maxrss};
  return true;
}

Result<std::optional<ExitStatus>> ChildProcess::try_wait() {
  VORLA_TRY(reap(WNOHANG));
  if (!ended_)
    return std::nullopt;
  return ended_->status;
}

Result<std::optional<ExitStatus>> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  if (ended_ || pid_ < 0)
    return try_wait();
  const UniqueFd child = VORLA_TRY(end_notifier());
  pollfd ended{.fd = child.get(), .events = POLLIN, .revents = 0};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is worked out anew after each EINTR, so signals can't stretch the limit. It is
    // clamped at 0 because poll takes a negative timeout as endless.
    const int ready = poll(&ended, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready >= 0)
      break;  // ended, or the time is up
    if (errno != EINTR)
      return std::unexpected(os_error(errno));
  }
  return try_wait();
}

Result<UniqueFd> ChildProcess::end_notifier() const {
  if (ended_ || pid_ < 0)
    return fail("the child has been reaped");
  // A pidfd: readable once the process has ended.
  UniqueFd child(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
  if (!child)
    return std::unexpected(os_error(errno));
  return child;
}

// A negative id addresses the whole group. Callers must first rule out a pid_ of -1, which kill
// would take as every process it may signal.
void ChildProcess::signal_child(int signal) const {
  kill(leads_group_ ? -pid_ : pid_, signal);
}

void ChildProcess::kill_and_wait() {
  if (ended_ || pid_ < 0)
    return;
  // A child that had already ended but was not yet reaped keeps its own status: one that exited
  // with 3 is still recorded as Exited, 3.
  signal_child(SIGKILL);
  // Should waiting fail, the id is still never signalled again: it may be another's by now.
  if (!reap(0))
    ended_ = End{{ExitStatus::Kind::Signalled, SIGKILL}, 0};
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
  if (ended_ || pid_ < 0)
    return;
  signal_child(SIGTERM);
  [[maybe_unused]] auto ended = wait_for(grace);
  kill_and_wait();
  // What the leader started (a terminal's shell, a compositor's helpers) may outlive it.
  if (leads_group_)
    signal_child(SIGKILL);
}

std::optional<long> ChildProcess::peak_resident_kib() const {
  if (!ended_)
    return std::nullopt;
  return ended_->peak_resident_kib;
}

}  // namespace vorla
