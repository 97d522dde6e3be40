#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/util/error.h"

namespace vorla {

struct ArchiveReaderDeleter {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReaderDeleter>;

// A reader of the gzip-compressed tar or zip archive at `path`, told apart by content.
Result<ArchiveReader> open_archive(const std::filesystem::path& path);

// The archive library's complaint about `reader`.
Error archive_error(archive* reader);

// The system's complaint about the entry `name`.
Error entry_error(const std::string& name, int error_number);

// Writes the current entry's contents to `file`, the holes of a sparse entry as holes, and
// gives it the entry's permission bits and modification time; `name` names the entry in
// errors.
Result<void> write_entry_contents(archive* reader, archive_entry* entry, int file,
                                  const std::string& name);

}  // namespace vorla
