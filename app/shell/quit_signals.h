#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "core/util/error.h"

namespace vorla {

// Turns SIGTERM, SIGINT and SIGHUP into a call of `quit` with the signal's number on the UI
// thread, so that a logout, a `kill` or Ctrl+C end the program the orderly way. One at a
// time; dropping it gives the three signals back their default action.
class QuitSignals {
 public:
  using Quit = std::function<void(int signal)>;

  // On the UI thread. Fails when the signals cannot be caught.
  static Result<std::unique_ptr<QuitSignals>> install(Quit quit);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  QuitSignals(int read_end, int write_end, Quit quit);
  void deliver();

  int read_end_;
  int write_end_;
  Quit quit_;
  QSocketNotifier notifier_;
};

}  // namespace vorla
