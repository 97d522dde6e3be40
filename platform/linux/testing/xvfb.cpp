#include "platform/linux/testing/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

extern char** environ;

namespace vorla::testing {

Result<XvfbServer> XvfbServer::start() {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0)
    return fail("pipe failed", Error(std::strerror(errno)));
  const std::string fd_text = std::to_string(pipe_fds[1]);
  std::vector<std::string> args = {"Xvfb",    "-displayfd", fd_text,       "-nolisten", "tcp",
                                   "-screen", "0",          "1024x768x24", "-noreset"};
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return fail("could not start Xvfb", Error(std::strerror(spawned)));
  }

  // Xvfb writes the display number once it accepts clients.
  std::string number;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n')
    number.push_back(c);
  close(pipe_fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return fail("Xvfb ended without a display");
  }
  return XvfbServer(pid, ":" + number);
}

XvfbServer::XvfbServer(XvfbServer&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), display_name_(std::move(other.display_name_)) {}

XvfbServer::~XvfbServer() {
  stop();
}

void XvfbServer::stop() {
  if (pid_ == 0)
    return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

}  // namespace vorla::testing
