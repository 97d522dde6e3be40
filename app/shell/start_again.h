#pragma once

#include <filesystem>
#include <span>

namespace vorla {

// Replaces this process with `executable`, run with `argv` (argv[0] included), so that the
// program starts anew without ever running twice. Every file the process holds is closed on
// the way. Returns the exit code only when that fails.
int start_again(const std::filesystem::path& executable, std::span<char*> argv);

}  // namespace vorla
