#include "core/util/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/util/channel.h"
#include "core/util/file_descriptor.h"
#include "core/util/oneshot.h"
#include "core/util/thread.h"

extern char** environ;

namespace vorla {
namespace {

ExitStatus exit_status_from(int wait_status) {
  if (WIFSIGNALED(wait_status))
    return {ExitStatus::Kind::Signalled, WTERMSIG(wait_status)};
  return {ExitStatus::Kind::Exited, WEXITSTATUS(wait_status)};
}

// In the child: hands errno to the parent through `report_fd` and ends.
[[noreturn]] void report_errno_and_exit(int report_fd) {
  const int error = errno;
  [[maybe_unused]] auto written = write(report_fd, &error, sizeof error);
  _exit(127);
}

// Only async-signal-safe calls from here on: the parent has other threads. The child ends
// with its parent: SIGKILL when the thread that forked it ends, which is the forking thread
// below and so the process; and at once if the parent has already gone.
[[noreturn]] void exec_in_child(pid_t parent, const char* path, char* const* argv,
                                ChildStreams streams, int report_fd) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
    report_errno_and_exit(report_fd);
  if (getppid() != parent)
    _exit(127);
  // Signals as a freshly started program expects them: our handlers gone (they would run
  // in this copy of us until exec), SIGPIPE at its default even where we ignore it, and
  // none blocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 &&
        (current.sa_handler != SIG_IGN || signal == SIGPIPE)) {
      sigaction(signal, &default_action, nullptr);
    }
  }
  const int null_in = open("/dev/null", O_RDONLY);
  const int null_out = open("/dev/null", O_WRONLY);
  // dup2 leaves the copy open across exec even where the original is close-on-exec.
  const auto chosen = [](int given, int null) { return given >= 0 ? given : null; };
  if (null_in < 0 || null_out < 0 || dup2(chosen(streams.input, null_in), STDIN_FILENO) < 0 ||
      dup2(chosen(streams.output, null_out), STDOUT_FILENO) < 0 ||
      dup2(chosen(streams.errors, null_out), STDERR_FILENO) < 0) {
    report_errno_and_exit(report_fd);
  }
  for (const int opened : {null_in, null_out}) {
    if (opened > STDERR_FILENO)
      close(opened);
  }
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigprocmask(SIG_SETMASK, &no_signals, nullptr);
  execve(path, argv, environ);
  report_errno_and_exit(report_fd);
}

// Forks `argv` as a child of the forking thread. Fails with the system's reason when the
// program cannot be started.
Result<pid_t> fork_child(const char* path, char* const* argv, ChildStreams streams) {
  // The child writes errno here if it cannot exec; a successful exec closes it empty.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return std::unexpected(os_error(errno));
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    exec_in_child(parent, path, argv, streams, report[1]);
  }
  const int fork_error = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return std::unexpected(os_error(fork_error));
  }
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got != sizeof error)
    return pid;
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return std::unexpected(os_error(error));
}

// The one thread that forks every child. Linux sends a child its parent-death signal when
// the thread that forked it ends, not the process, and the threads that ask for children
// (a setup run, for one) end long before the children should; this one ends only when the
// process does. Its signals stay blocked, so that no handler of ours runs on it.
class ForkingThread {
 public:
  static ForkingThread& instance() {
    static ForkingThread forking;
    return forking;
  }

  Result<pid_t> start(const char* path, char* const* argv, ChildStreams streams) {
    auto [reply, answer] = make_oneshot<Result<pid_t>>();
    jobs_->send(Job{path, argv, streams, std::move(reply)});
    auto started = std::move(answer).recv();
    if (!started)
      return fail("the thread that starts child processes has ended");
    return std::move(*started);
  }

 private:
  struct Job {
    const char* path;
    char* const* argv;
    ChildStreams streams;
    OneshotSender<Result<pid_t>> reply;
  };

  ForkingThread() {
    auto [jobs, queue] = make_channel<Job>();
    jobs_.emplace(std::move(jobs));
    sigset_t all;
    sigfillset(&all);
    sigset_t caller;
    pthread_sigmask(SIG_SETMASK, &all, &caller);  // the new thread inherits the mask
    try {
      thread_ = std::thread([queue = std::move(queue)]() mutable {
        set_current_thread_name(std::string(CHILD_FORKING_THREAD_NAME));
        while (auto job = queue.recv())
          std::move(job->reply).send(fork_child(job->path, job->argv, job->streams));
      });
    } catch (const std::system_error&) {
      pthread_sigmask(SIG_SETMASK, &caller, nullptr);
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &caller, nullptr);
  }

  ~ForkingThread() {
    jobs_.reset();
    thread_.join();
  }

  std::optional<Sender<Job>> jobs_;
  std::thread thread_;
};

}  // namespace

Result<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                         std::span<const std::string> arguments,
                                         ChildStreams streams) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  ForkingThread* forking = nullptr;
  try {
    forking = &ForkingThread::instance();
  } catch (const std::system_error& error) {
    return fail("could not start the thread that starts child processes", Error(error.what()));
  }
  auto pid = VORLA_TRY(forking->start(program.c_str(), argv.data(), streams));
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), ended_(std::exchange(other.ended_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill_and_wait();
    pid_ = std::exchange(other.pid_, -1);
    ended_ = std::exchange(other.ended_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  kill_and_wait();
}

Result<std::optional<ExitStatus>> ChildProcess::try_wait() {
  if (ended_ || pid_ < 0)
    return ended_;
  int wait_status = 0;
  pid_t result;
  do {
    result = waitpid(pid_, &wait_status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result < 0)
    return std::unexpected(os_error(errno));
  if (result == 0)
    return std::nullopt;
  ended_ = exit_status_from(wait_status);
  return ended_;
}

Result<std::optional<ExitStatus>> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  if (ended_ || pid_ < 0)
    return ended_;
  const UniqueFd child = VORLA_TRY(end_notifier());
  pollfd ended{.fd = child.get(), .events = POLLIN, .revents = 0};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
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

void ChildProcess::kill_and_wait() {
  if (ended_ || pid_ < 0)
    return;
  kill(pid_, SIGKILL);
  int wait_status = 0;
  pid_t result;
  do {
    result = waitpid(pid_, &wait_status, 0);
  } while (result < 0 && errno == EINTR);
  ended_ = exit_status_from(wait_status);
}

}  // namespace vorla
