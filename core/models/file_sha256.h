#pragma once

#include <filesystem>
#include <string>

#include "core/util/error.h"

namespace vorla {

// The SHA-256 digest of the file's contents as 64 lower-case hexadecimal digits.
Result<std::string> file_sha256(const std::filesystem::path& path);

}  // namespace vorla
