/*
 * Moves the handling of commands off the caller's thread: the handler returned only puts each call
 * in a channel, and a single thread takes them out and runs the real handler, which keeps their
 * order.
 */
#include "app/commands/command_thread.h"

#include <string>

#include "core/util/channel.h"

namespace vorla {
namespace {

// Owns its texts, as the caller's views may be gone by the time the thread gets here.
struct PendingCall {
  std::string name;
  std::string args_json;
  CommandReply reply;
};

}  // namespace

Result<CommandThread> serve_commands_on_thread(CommandHandler handler) {
  auto [calls, queue] = make_channel<PendingCall>();
  auto thread = JoiningThread::start(
      "vorla-commands",
      [handler = std::move(handler), queue = std::move(queue)](std::stop_token stop) mutable {
        while (std::optional<PendingCall> call = queue.recv(stop))
          handler(call->name, call->args_json, std::move(call->reply));
      });
  if (!thread)
    return fail("could not start the command thread", thread.error());
  return CommandThread{
      .handler =
          [calls = std::move(calls)](std::string_view name, std::string_view args_json,
                                     CommandReply reply) {
            calls.send(PendingCall{std::string(name), std::string(args_json), std::move(reply)});
          },
      .thread = std::move(*thread),
  };
}

}  // namespace vorla
