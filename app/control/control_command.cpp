/*
 * Translates between commands and their words through one table, so that both directions agree.
 */
#include "app/control/control_command.h"

#include <array>
#include <utility>

namespace vorla {
namespace {

constexpr std::array<std::pair<ControlCommand, std::string_view>, 4> kWords{{
    {ControlCommand::Press, "press"},
    {ControlCommand::Release, "release"},
    {ControlCommand::Toggle, "toggle"},
    {ControlCommand::Show, "show"},
}};

}  // namespace

std::string_view control_command_word(ControlCommand command) {
  for (const auto& [known, word] : kWords) {
    if (known == command)
      return word;
  }
  // A value absent from the table gives an empty view.
  return {};
}

std::optional<ControlCommand> parse_control_command(std::string_view word) {
  for (const auto& [command, known] : kWords) {
    if (known == word)
      return command;
  }
  // The comparison is exact, so "Press" yields nothing.
  return std::nullopt;
}

}  // namespace vorla
