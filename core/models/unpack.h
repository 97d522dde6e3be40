#pragma once

#include <filesystem>

#include "core/util/error.h"

namespace vorla {

// Unpacks a gzip-compressed tar archive or a zip archive, told apart by their content,
// flat into `folder`, which must exist: each regular file and symbolic link lands
// directly in `folder` under the last component of its path (entries whose last component
// is empty, "." or ".." are skipped, as are directories, hard links and every other
// type). Files keep their stored permission bits and modification time; links keep their
// stored target, unchanged. An entry replaces whatever already has its name, a link
// included, and is never written through a link, so nothing is written outside `folder`.
// Later entries win over earlier ones.
Result<void> unpack_flat(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace vorla
