/*
 * Starts a program through two forks: the child forks a grandchild and exits at once, so the
 * caller reaps only the child and the grandchild is adopted. A close-on-exec pipe carries an errno
 * back, which tells the caller whether execve worked. The path and the argument list need memory,
 * so they are prepared before the first fork.
 */
#include "platform/detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace vorla {
namespace {

// A name with a slash is returned unchecked; execve reports whether it can be run.
Result<std::string> find_program(const std::string& program) {
  if (program.find('/') != std::string::npos)
    return program;
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/bin:/bin";
  while (!folders.empty()) {
    const auto end = folders.find(':');
    const std::string folder(folders.substr(0, end));
    // Without a further colon the rest becomes empty and ends the loop: "/a:/b" gives /a, then /b.
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    if (folder.empty())
      continue;
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return fail(program + " is not installed");
}

// Only async-signal-safe calls from here on: the parent may have other threads.
[[noreturn]] void exec_in_grandchild(const char* path, char* const* argv, int report_fd) {
  // The signal mask survives execve, so signals blocked in the calling thread would stay blocked
  // in the program.
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  // A new session has no controlling terminal, so Ctrl+C in the caller's terminal does not reach
  // the program.
  setsid();
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  execve(path, argv, environ);
  const int error = errno;
  [[maybe_unused]] auto written = write(report_fd, &error, sizeof error);
  // Unlike exit, this runs no atexit handlers and flushes no stdio buffers copied from the parent.
  _exit(127);
}

}  // namespace

Result<void> start_detached_process(const std::string& program,
                                    std::span<const std::string> arguments) {
  auto path = VORLA_TRY(find_program(program));
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // The pointers refer into args, which must stay unchanged until execve has used them.
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The grandchild writes errno here if exec fails; a successful exec closes it empty.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return fail("pipe failed", Error(std::strerror(errno)));
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return fail("fork failed", Error(std::strerror(error)));
  }
  if (child == 0) {
    close(report[0]);
    const pid_t grandchild = fork();
    if (grandchild == 0)
      exec_in_grandchild(path.c_str(), argv.data(), report[1]);
    if (grandchild < 0) {
      const int error = errno;
      [[maybe_unused]] auto written = write(report[1], &error, sizeof error);
    }
    _exit(0);
  }

  // While the parent holds a write end itself, the read below could never see the end of the pipe.
  close(report[1]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  // No bytes means that execve closed the pipe; a whole int is the errno of the second fork or of
  // execve.
  if (got == sizeof error)
    return fail("could not start " + program, Error(std::strerror(error)));
  return {};
}

}  // namespace vorla
