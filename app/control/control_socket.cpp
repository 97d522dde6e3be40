/*
 * Lets one running program per user take commands from later runs over a Unix socket. claim()
 * secures the folder, then the lock, then the socket, and serve() accepts connections on a thread
 * and hands each to answer(). send_control_command() is the client side: it writes one word and a
 * line end, then reads one line back, either "ok" or "error " and a message. Both sides build the
 * address with socket_address() and read with read_line(), so path and framing stay the same.
 */
#include "app/control/control_socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stop_token>

#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger control_log{"vorla_lib::control"};

constexpr const char* kSocketName = "socket";
constexpr const char* kLockName = "lock";
// A command word; anything longer is not a command.
constexpr std::size_t kLongestRequest = 32;
// An answer: "ok", or "error" and a sentence for the user.
constexpr std::size_t kLongestAnswer = 1024;
// How long the program waits for a connected client to say what it wants.
constexpr std::chrono::seconds kRequestTimeout{1};

// The path must fit in sun_path with its terminating zero. With Linux's 108 bytes, a path of 107
// passes and one of 108 is refused rather than cut short.
Result<sockaddr_un> socket_address(const std::filesystem::path& folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / kSocketName).string();
  if (path.size() >= sizeof address.sun_path)
    return fail("the socket path is too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Creates `folder` for this user alone, or checks that an existing one is that.
Result<void> ensure_private_folder(const std::filesystem::path& folder) {
  // An existing entry is no failure here; the checks below decide whether it will do.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    // Copied first, because building the message may change errno.
    const int code = errno;
    return fail("could not create " + folder.string(), os_error(code));
  }
  struct stat info {};
  // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
  // test below.
  if (lstat(folder.c_str(), &info) != 0) {
    const int code = errno;
    return fail("could not inspect " + folder.string(), os_error(code));
  }
  // The mask 077 picks out the group's and others' permissions: 0700 leaves 0 and passes, 0750
  // leaves 050 and is refused.
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0)
    return fail(folder.string() + " is not a folder of this user's alone");
  return {};
}

// Bounds each blocking read or write on `fd`; one that runs out fails like any other error.
void set_timeout(int fd, std::chrono::seconds timeout) {
  const timeval limit{.tv_sec = static_cast<time_t>(timeout.count()), .tv_usec = 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// One line from `fd` without its end; empty when none came in time or it was longer than
// `longest`.
std::optional<std::string> read_line(int fd, std::size_t longest) {
  std::string line;
  char c;
  // The bound is inclusive to leave room for the line end. With `longest` 32, a line of 32
  // characters is returned when the next byte is '\n', while a 33rd character ends the loop with
  // nothing.
  while (line.size() <= longest) {
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR)
      continue;
    // Zero means the peer closed and a negative result covers the timeout. Either way a partly
    // read line is dropped, so callers see only complete lines.
    if (got <= 0)
      return std::nullopt;
    if (c == '\n')
      return line;
    line.push_back(c);
  }
  return std::nullopt;
}

// The kernel supplies the peer's user id, so the client cannot state it itself. If the query
// fails, the peer counts as a stranger.
bool from_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// Handles one connection from check to reply. The peer's user is checked before a byte is read,
// and a stranger gets no reply at all.
void answer(int connection, const ControlInstance::Handler& handler) {
  if (!from_this_user(connection)) {
    control_log->warn("refused a connection from another user");
    return;
  }
  set_timeout(connection, kRequestTimeout);
  const std::optional<std::string> line = read_line(connection, kLongestRequest);
  // A late, overlong or unknown request ends up the same way, as no command, and the handler is
  // not called.
  const std::optional<ControlCommand> command = line ? parse_control_command(*line) : std::nullopt;
  std::string reply;
  if (!command) {
    control_log->warn("ignored a request that is not a command");
    reply = "error unknown command\n";
  } else {
    control_log->info("command \"{}\"", *line);
    const Result<void> done = handler(*command);
    // The line end closes the reply for the client's read_line(), so an error message has to be a
    // single line and fit in kLongestAnswer together with its prefix.
    reply = done ? "ok\n" : "error " + done.error().message() + "\n";
  }
  write_all(connection, reply);
}

}  // namespace

// Only computes the path; claim() creates the folder. An unset, empty or relative variable fails,
// since an empty path is not absolute either.
Result<std::filesystem::path> control_folder(
    const std::function<std::optional<std::string>(const char*)>& env) {
  const std::optional<std::string> runtime = env("XDG_RUNTIME_DIR");
  if (!runtime || !std::filesystem::path(*runtime).is_absolute())
    return fail("XDG_RUNTIME_DIR names no runtime folder");
  return std::filesystem::path(*runtime) / "no.ravo.vorla";
}

std::expected<ControlInstance, ControlInstance::ClaimError> ControlInstance::claim(
    const std::filesystem::path& folder) {
  const auto error = [](Error e) { return std::unexpected(ClaimError(std::move(e))); };
  // The failed call's errno, taken before anything else can change it.
  const auto os_failure = [&error](std::string what) {
    const int code = errno;
    return error(Error(std::move(what), os_error(code)));
  };
  if (auto made = ensure_private_folder(folder); !made)
    return error(std::move(made.error()));
  const auto lock_path = folder / kLockName;
  // Close-on-exec matters for the lock: flock belongs to the open file, so a child program that
  // inherited the descriptor could keep it locked after this process ended.
  UniqueFd lock(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock)
    return os_failure("could not open " + lock_path.string());
  // LOCK_NB makes a held lock fail at once instead of waiting. The kernel releases the lock when
  // its holder ends, so a leftover lock file does not block a new start.
  if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return std::unexpected(ClaimError(AlreadyRunning{}));
    return os_failure("could not lock " + lock_path.string());
  }

  auto address = socket_address(folder);
  if (!address)
    return error(std::move(address.error()));
  // The lock is ours, so a socket still there was left by a program that has ended.
  unlink(address->sun_path);
  // Shared with the serving thread, which keeps the socket open for as long as it runs even if the
  // ControlInstance is moved or destroyed.
  auto listening = std::make_shared<UniqueFd>(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!*listening)
    return os_failure("could not create a socket");
  // The order counts: bind creates the socket file, chmod narrows it, and only listen lets clients
  // connect, so none gets in under wider permissions.
  if (bind(listening->get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      chmod(address->sun_path, 0600) != 0 || listen(listening->get(), 8) != 0) {
    return os_failure("could not listen on " + std::string(address->sun_path));
  }
  return ControlInstance(std::move(lock), std::move(listening));
}

// The handler runs on the new thread, so whatever it shares with other threads needs its own
// synchronization.
Result<std::unique_ptr<JoiningThread>> ControlInstance::serve(Handler handler) {
  return JoiningThread::start(
      "vorla-control",
      [listening = listening_, handler = std::move(handler)](std::stop_token stop) {
        // Shutting the socket down ends the accept() the thread waits in.
        const std::stop_callback wake(stop, [&] { shutdown(listening->get(), SHUT_RDWR); });
        while (!stop.stop_requested()) {
          const UniqueFd connection(accept4(listening->get(), nullptr, nullptr, SOCK_CLOEXEC));
          if (!connection) {
            // An interrupted wait, or a client that gave up before being accepted, says nothing
            // about the listening socket, so the loop goes on.
            if (errno == EINTR || errno == ECONNABORTED)
              continue;
            // A requested stop makes accept4 fail too; that is the normal end and is not logged.
            if (!stop.stop_requested())
              control_log->error("the control socket failed: {}", std::strerror(errno));
            return;
          }
          answer(connection.get(), handler);
        }
      });
}

std::expected<void, ControlFailure> send_control_command(const std::filesystem::path& folder,
                                                         ControlCommand command) {
  const auto not_running = [] {
    return std::unexpected(ControlFailure{ControlFailure::Kind::NotRunning, {}});
  };
  auto address = socket_address(folder);
  // claim() uses the same address function, so no program can be listening at a path that fails
  // here.
  if (!address)
    return not_running();
  const UniqueFd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection ||
      connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return not_running();
  set_timeout(connection.get(), CONTROL_ANSWER_TIMEOUT);
  if (!write_all(connection.get(), std::string(control_command_word(command)) + "\n"))
    return not_running();
  const std::optional<std::string> reply = read_line(connection.get(), kLongestAnswer);
  // Covers a timeout, a connection closed without a full line and an overlong answer.
  if (!reply)
    return std::unexpected(ControlFailure{ControlFailure::Kind::NoAnswer, {}});
  if (*reply == "ok")
    return {};
  constexpr std::string_view kError = "error ";
  // "error unknown command" is passed on as "unknown command"; a reply without the prefix is
  // passed on whole.
  return std::unexpected(
      ControlFailure{ControlFailure::Kind::Refused,
                     reply->starts_with(kError) ? reply->substr(kError.size()) : *reply});
}

}  // namespace vorla
