/*
 * Empties the formatter and server slots, reading the process id for the log before the reset
 * destroys the server object.
 */
#include "app/state/shut_down.h"

#include "app/state/state_log.h"

namespace vorla {

void shut_down(AppState& state) {
  { auto dropped = state.formatter.exchange(nullptr); }
  if (auto server = state.llama_server.exchange(std::nullopt)) {
    const pid_t process_id = server->process_id();
    server.reset();
    state_log->info("stopped the language-model server (process {})", process_id);
  }
}

}  // namespace vorla
