#include "core/util/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "core/util/file_descriptor.h"

namespace vorla {
namespace {

constexpr std::size_t ERRORS_KEPT = 4096;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Result<Pipe> make_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
    return std::unexpected(os_error(errno));
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Moves what is readable on `from` into `into`, up to `limit` bytes; the rest is read and
// dropped. False once nothing more is readable now, or the other end has closed (then
// `from` is closed too).
bool drain(UniqueFd& from, std::string& into, std::size_t limit) {
  std::array<char, 16384> buffer;
  const ssize_t got = read(from.get(), buffer.data(), buffer.size());
  if (got < 0)
    return errno == EINTR;
  if (got == 0) {
    from.close();
    return false;
  }
  const std::size_t room = limit > into.size() ? limit - into.size() : 0;
  into.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
  return true;
}

// write() without SIGPIPE when the reader has gone: the signal is blocked on this thread
// for the call, and one it raised is taken back before the mask returns.
ssize_t write_without_sigpipe(int fd, std::string_view bytes) {
  sigset_t pipe_signal, earlier;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &earlier);
  const ssize_t wrote = write(fd, bytes.data(), bytes.size());
  const int write_error = errno;
  if (wrote < 0 && write_error == EPIPE) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
  errno = write_error;
  return wrote;
}

std::string status_text(const ExitStatus& status) {
  return status.kind == ExitStatus::Kind::Exited
             ? "exited with " + std::to_string(status.value)
             : "ended by signal " + std::to_string(status.value);
}

}  // namespace

std::string ProgramRun::describe() const {
  std::string text = status_text(status);
  if (const auto end = errors.find_last_not_of(" \n"); end != std::string::npos)
    text += ": " + errors.substr(0, end + 1);
  return text;
}

Result<ProgramRun> run_program(ChildCommand command, const RunOptions& options) {
  Pipe input = VORLA_TRY(make_pipe());
  Pipe output = VORLA_TRY(make_pipe());
  Pipe errors = VORLA_TRY(make_pipe());
  command.streams = {
      .input = input.read.get(), .output = output.write.get(), .errors = errors.write.get()};
  const std::string name = command.program.filename().string();
  auto child = ChildProcess::start(command);
  if (!child)
    return fail("could not start " + name, std::move(child.error()));
  input.read.close();
  output.write.close();
  errors.write.close();
  for (const UniqueFd* ours : {&input.write, &output.read, &errors.read})
    fcntl(ours->get(), F_SETFL, O_NONBLOCK);
  UniqueFd ended = VORLA_TRY(child->end_notifier());

  ProgramRun run{{}, {}, {}};
  std::string_view unwritten = options.input;
  if (unwritten.empty())
    input.write.close();
  const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  const auto time_left = [&] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()));
  };
  const auto drain_outputs = [&] {
    while (output.read && drain(output.read, run.output, options.output_limit)) {
    }
    while (errors.read && drain(errors.read, run.errors, ERRORS_KEPT)) {
    }
  };
  // Until the program ends: what it left in its pipes is read then, not what a process it
  // left behind (wl-copy's server) may write later.
  while (ended) {
    std::array<pollfd, 4> watched{{{input.write.get(), POLLOUT, 0},
                                   {output.read.get(), POLLIN, 0},
                                   {errors.read.get(), POLLIN, 0},
                                   {ended.get(), POLLIN, 0}}};
    const int ready = poll(watched.data(), watched.size(), static_cast<int>(time_left().count()));
    if (ready < 0 && errno != EINTR)
      return std::unexpected(os_error(errno));
    if (ready == 0)
      break;  // the time is up
    if (watched[0].revents != 0) {
      const ssize_t wrote = write_without_sigpipe(input.write.get(), unwritten);
      if (wrote > 0)
        unwritten.remove_prefix(static_cast<std::size_t>(wrote));
      // A program that stops reading (EPIPE) gets no more.
      if (unwritten.empty() || (wrote < 0 && errno != EAGAIN && errno != EINTR))
        input.write.close();
    }
    if (watched[1].revents != 0)
      drain(output.read, run.output, options.output_limit);
    if (watched[2].revents != 0)
      drain(errors.read, run.errors, ERRORS_KEPT);
    if (watched[3].revents != 0) {
      drain_outputs();
      ended.close();
    }
  }
  auto status = VORLA_TRY(child->try_wait());
  if (!status)
    return fail(name + " did not end within " + std::to_string(options.time_limit.count()) + " ms");
  run.status = *status;
  return run;
}

}  // namespace vorla
