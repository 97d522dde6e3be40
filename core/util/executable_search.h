#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vorla {

// Whether `path` is a regular file (after following links) that this process may run.
bool is_executable_file(const std::filesystem::path& path);

// The first executable `name` in the absolute folders of PATH. Relative entries are
// skipped, so that the working folder never decides what runs.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace vorla
