/*
 * Turns the argument text of a window command into an object that is read key by key, and words
 * the errors for it. The command's name is kept with the arguments, so that a message from a later
 * get can still say which call was wrong.
 */
#include "app/commands/command_args.h"

#include <fmt/format.h>

#include "core/util/json_parser.h"

namespace vorla {

Result<CommandArgs> CommandArgs::parse(std::string_view command, std::string_view json) {
  auto args = parse_json_strictly(json);
  if (!args)
    return fail(fmt::format("invalid arguments for command {}", command), args.error());
  // Arrays and numbers are valid JSON too and get past the parser, but have no keys to look up.
  if (!args->is_object())
    return fail(fmt::format("invalid arguments for command {}", command),
                Error("not a JSON object"));
  return CommandArgs(command, std::move(*args));
}

std::string CommandArgs::missing_message(std::string_view key) const {
  return fmt::format("command {} missing required key {}", command_, key);
}

std::string CommandArgs::invalid_message(std::string_view key) const {
  return fmt::format("invalid args {} for command {}", key, command_);
}

// Converts nothing: 1 and "true" are refused, and the message names the type found.
Result<bool> read_bool(const nlohmann::ordered_json& value) {
  if (!value.is_boolean())
    return fail(fmt::format("expected a boolean, found {}", value.type_name()));
  return value.get<bool>();
}

}  // namespace vorla
