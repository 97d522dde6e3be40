#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "app/commands/command_handler.h"
#include "app/state/app_state.h"
#include "app/state/locked.h"
#include "app/state/services.h"
#include "app/updater/updates.h"
#include "core/util/worker_threads.h"

namespace vorla {

// The application state as commands reach it: empty until start-up has made it.
using ManagedState = Locked<std::shared_ptr<AppState>>;

// What the commands work with. The permission commands and get_platform need no state,
// so the desktop services are here apart from it.
struct CommandContext {
  std::shared_ptr<const ManagedState> state;
  std::shared_ptr<DesktopServices> desktop;
  std::shared_ptr<const ManagedUpdates> updates;
  // Runs the slow commands, each on a thread of its own. Not owned: the work it runs holds
  // this context, and must not hold what joins it.
  WorkerThreads* slow_work;
};

// The name of every command the window may call.
std::vector<std::string_view> command_names();

// Answers the window's commands, each on the calling thread and at once, except the
// update check and install, which answer later from a thread of `slow_work`.
CommandHandler make_command_handler(CommandContext context);

}  // namespace vorla
