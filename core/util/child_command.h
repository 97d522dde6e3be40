#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorla {

// Descriptors a child gets as its standard input, output and error; -1 for the null device.
// The child gets copies; the caller keeps and closes its own. No other descriptor of ours
// reaches the child.
struct ChildStreams {
  int input = -1;
  int output = -1;
  int errors = -1;
};

// Variables set over the inherited environment; one mapped to nothing is removed.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// A program to start and how: everything but the program may stay as it is, and the child
// then inherits this process's environment and working folder.
struct ChildCommand {
  // A path, or a bare name (no slash), which is searched in the absolute folders of PATH.
  std::filesystem::path program;
  // What follows the program's name.
  std::vector<std::string> arguments = {};
  ChildStreams streams = {};
  EnvironmentChanges environment = {};
  // The folder the child starts in; empty for this process's own.
  std::filesystem::path working_folder = {};
  // An owned child leads a process group of its own, so that ending it ends whatever it
  // started too. (A detached child always has a session of its own.)
  bool own_process_group = false;
};

// A command line as words: the first names the program, the rest are its arguments. `words`
// holds at least one.
inline ChildCommand command_line(std::span<const std::string> words) {
  return {.program = words.front(), .arguments = {words.begin() + 1, words.end()}};
}

}  // namespace vorla
