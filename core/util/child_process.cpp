#include "core/util/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

extern char** environ;

namespace vorla {
namespace {

ExitStatus exit_status_from(int wait_status) {
  if (WIFSIGNALED(wait_status))
    return {ExitStatus::Kind::Signalled, WTERMSIG(wait_status)};
  return {ExitStatus::Kind::Exited, WEXITSTATUS(wait_status)};
}

// posix_spawn's two set-up records, released however the start ends.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Null standard streams, and signals as a freshly started program expects them: none
  // blocked, and SIGPIPE at its default even where this process ignores it.
  int prepare() {
    const int opened[] = {
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0),
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0),
        posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0),
    };
    for (const int result : opened) {
      if (result != 0)
        return result;
    }
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    if (const int result = posix_spawnattr_setsigmask(&attributes_, &no_signals); result != 0)
      return result;
    if (const int result = posix_spawnattr_setsigdefault(&attributes_, &default_signals);
        result != 0)
      return result;
    return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

Result<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                         std::span<const std::string> arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (const int result = setup.prepare(); result != 0)
    return std::unexpected(os_error(result));
  pid_t pid = -1;
  if (const int result = posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(),
                                     argv.data(), environ);
      result != 0) {
    return std::unexpected(os_error(result));
  }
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
