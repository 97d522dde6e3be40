/*
 * Finds a program by walking the folders of PATH from left to right and testing each candidate
 * file.
 */
#include "core/util/executable_search.h"

#include <unistd.h>

#include <system_error>

#include "core/util/environment.h"

namespace vorla {

bool is_executable_file(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
  const std::optional<std::string> path = environment_value("PATH");
  std::string_view folders = path ? std::string_view(*path) : std::string_view();
  while (!folders.empty()) {
    const auto colon = folders.find(':');
    const std::filesystem::path folder(folders.substr(0, colon));
    // Without a colon this was the last entry, and emptying the rest ends the loop.
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    // An empty entry, as in "/bin::/usr/bin", is not absolute either and is skipped.
    if (!folder.is_absolute())
      continue;
    std::filesystem::path candidate = folder / name;
    if (is_executable_file(candidate))
      return candidate;
  }
  return std::nullopt;
}

}  // namespace vorla
