#pragma once

#include <filesystem>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// Replaces `path` with `contents` so that readers see either the old file or the whole
// new one, never a part: the bytes go to a temporary file in the same folder, are
// flushed to disk and then renamed over `path`. New files get permission bits 0666
// less the umask. On failure the old file is untouched and no temporary file is left.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace vorla
