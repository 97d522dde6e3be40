#pragma once

#include <memory>

#include "core/util/clock.h"
#include "core/util/error.h"
#include "core/util/task_runner.h"

namespace vorla {

// The threads that do the state's work in the background: one runner per kind of work, so
// that work which takes long never holds up work which must come on time.
struct AppRunners {
  // "vorla-timers": quick tasks only, the overlay hide, the end of an error's display and
  // the level pump.
  std::unique_ptr<TaskRunner> timers;
  // "vorla-pipeline": dictations, each seconds of speech recognition, and the test paste.
  std::unique_ptr<TaskRunner> pipeline;
  // "vorla-setup": setup runs, which download and load models for minutes.
  std::unique_ptr<TaskRunner> setup;
  // "vorla-updates": the update schedule and its checks, which wait on the network.
  std::unique_ptr<TaskRunner> updates;

  // Starts the four threads, delays measured on `clock`.
  static Result<AppRunners> start(Clock& clock);

  // Stops the runners that post to others first: updates, setup and pipeline, then the
  // timers they post to. Each lets its running task finish and drops the rest; the log
  // names each once it has stopped.
  void stop();
};

}  // namespace vorla
