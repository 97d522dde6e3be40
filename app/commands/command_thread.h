#pragma once

#include <memory>

#include "app/commands/command_handler.h"
#include "core/util/error.h"
#include "core/util/thread.h"

namespace vorla {

// A command handler served on a thread of its own.
struct CommandThread {
  // Queues each call for the thread.
  CommandHandler handler;
  // Stopped and joined when this goes: calls queued by then are still answered; later ones
  // are dropped unanswered.
  std::unique_ptr<JoiningThread> thread;
};

// Runs `handler` on the thread "vorla-commands", one call after the other in the order they
// came, so that the caller (the UI thread) never waits for a command's file writes.
Result<CommandThread> serve_commands_on_thread(CommandHandler handler);

}  // namespace vorla
