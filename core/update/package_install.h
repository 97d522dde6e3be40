#pragma once

#include <filesystem>

#include "core/util/error.h"

namespace vorla {

// Puts the program folder packed in `package` (a gzip-compressed tar of the folder's
// contents) in place of `program_folder`. The package is unpacked into a staging folder
// beside it, holding only folders, regular files and symbolic links at relative paths that
// never climb out nor pass through a link; it must hold `required_file` (relative to the
// folder) as an executable regular file, and every top-level name the program folder has
// (so that nothing else living there is ever thrown away). Only then are the two folders
// swapped, in one step where the file system allows it, and the old copy removed. Until the
// swap, any failure leaves `program_folder` exactly as it was and removes the staging
// folder.
Result<void> install_package(const std::filesystem::path& package,
                             const std::filesystem::path& program_folder,
                             const std::filesystem::path& required_file);

}  // namespace vorla
