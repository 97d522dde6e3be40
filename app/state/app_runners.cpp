/*
 * Starts the four background runners in turn and stops them in the reverse order.
 */
#include "app/state/app_runners.h"

#include <string>

#include "app/state/state_log.h"

namespace vorla {

Result<AppRunners> AppRunners::start(Clock& clock) {
  AppRunners runners;
  // A runner that fails to start ends the loop with its error, and those already started go with
  // the local `runners`.
  for (auto [runner, name] :
       {std::pair{&runners.timers, "vorla-timers"}, std::pair{&runners.pipeline, "vorla-pipeline"},
        std::pair{&runners.setup, "vorla-setup"}, std::pair{&runners.updates, "vorla-updates"}}) {
    *runner = VORLA_TRY(TaskRunner::start(name, clock));
  }
  return runners;
}

void AppRunners::stop() {
  for (TaskRunner* runner : {updates.get(), setup.get(), pipeline.get(), timers.get()}) {
    runner->stop();
    state_log->info("stopped {}", runner->name());
  }
}

}  // namespace vorla
