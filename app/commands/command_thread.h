#pragma once

#include "app/commands/command_handler.h"
#include "core/util/error.h"

namespace vorla {

// Runs `handler` on a thread of its own, "vorla-commands", one call after the other in the
// order they came, so that the caller (the UI thread) never waits for a command's file
// writes. The thread ends once every copy of the returned handler is gone.
Result<CommandHandler> serve_commands_on_thread(CommandHandler handler);

}  // namespace vorla
