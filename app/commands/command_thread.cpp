#include "app/commands/command_thread.h"

#include <string>

#include "core/util/channel.h"
#include "core/util/thread.h"

namespace vorla {
namespace {

struct PendingCall {
  std::string name;
  std::string args_json;
  CommandReply reply;
};

}  // namespace

Result<CommandHandler> serve_commands_on_thread(CommandHandler handler) {
  auto [calls, queue] = make_channel<PendingCall>();
  auto started = spawn_named_thread(
      "vorla-commands", [handler = std::move(handler), queue = std::move(queue)]() mutable {
        while (std::optional<PendingCall> call = queue.recv())
          handler(call->name, call->args_json, std::move(call->reply));
      });
  if (!started)
    return fail("could not start the command thread", started.error());
  return [calls = std::move(calls)](std::string_view name, std::string_view args_json,
                                    CommandReply reply) {
    calls.send(PendingCall{std::string(name), std::string(args_json), std::move(reply)});
  };
}

}  // namespace vorla
