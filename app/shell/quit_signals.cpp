/*
 * Carries a quit signal from the signal handler to the UI thread through a pipe. The handler
 * writes the signal's number as one byte, the notifier on the read end wakes, and deliver() calls
 * quit_ once for each byte. signal_pipe is shared by both sides: it tells the handler where to
 * write, and a value other than -1 makes a second install() fail.
 */
#include "app/shell/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vorla {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Where the handler writes the signal's number; -1 while nobody listens.
std::atomic<int> signal_pipe{-1};

// Only async-signal-safe work: one byte down the pipe, which wakes the UI thread.
void on_quit_signal(int signal) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved_errno = errno;
  const int pipe_end = signal_pipe.load();
  const auto number = static_cast<unsigned char>(signal);
  if (pipe_end >= 0) {
    [[maybe_unused]] const auto written = write(pipe_end, &number, 1);
  }
  errno = saved_errno;
}

void set_quit_handlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kQuitSignals)
    sigaction(signal, &action, nullptr);
}

}  // namespace

Result<std::unique_ptr<QuitSignals>> QuitSignals::install(Quit quit) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    return fail("cannot catch the quit signals", Error(std::strerror(errno)));
  int unset = -1;
  if (!signal_pipe.compare_exchange_strong(unset, ends[1])) {
    close(ends[0]);
    close(ends[1]);
    return fail("the quit signals are caught already");
  }
  std::unique_ptr<QuitSignals> catcher(new QuitSignals(ends[0], ends[1], std::move(quit)));
  set_quit_handlers(on_quit_signal);
  return catcher;
}

QuitSignals::QuitSignals(int read_end, int write_end, Quit quit)
    : read_end_(read_end),
      write_end_(write_end),
      quit_(std::move(quit)),
      notifier_(read_end, QSocketNotifier::Read) {
  QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { deliver(); });
}

QuitSignals::~QuitSignals() {
  // The pipe closes last: closing it first would leave the handler a descriptor number that the
  // system may reuse.
  set_quit_handlers(SIG_DFL);
  signal_pipe.store(-1);
  close(read_end_);
  close(write_end_);
}

void QuitSignals::deliver() {
  unsigned char number = 0;
  // The read end is non-blocking, so an empty pipe ends the loop instead of hanging the UI thread.
  while (read(read_end_, &number, 1) == 1)
    quit_(number);
}

}  // namespace vorla
