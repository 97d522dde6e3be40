/*
 * Opens archives with libarchive and copies one entry at a time into a file the caller has opened.
 * The reader from `open_archive` must stand at an entry before `write_entry_contents` is called,
 * which then takes the data from the reader and the size, mode and time from the entry.
 */
#include "core/util/archive_reading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "core/util/file_descriptor.h"

namespace vorla {
namespace {

constexpr std::size_t ARCHIVE_READ_SIZE = 32 * 1024;

}  // namespace

Result<ArchiveReader> open_archive(const std::filesystem::path& path) {
  ArchiveReader reader(archive_read_new());
  if (!reader)
    return fail("cannot allocate an archive reader");
  // Only what is enabled before the open is recognised: a tar compressed with xz, say, is not.
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_read_support_format_zip(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), ARCHIVE_READ_SIZE) != ARCHIVE_OK)
    return std::unexpected(archive_error(reader.get()));
  return reader;
}

Error archive_error(archive* reader) {
  // Null when the library has recorded no message.
  const char* text = archive_error_string(reader);
  return Error(text != nullptr ? text : "the archive cannot be read");
}

Error entry_error(const std::string& name, int error_number) {
  return Error(name + ": " + os_error(error_number).message());
}

Result<void> write_entry_contents(archive* reader, archive_entry* entry, int file,
                                  const std::string& name) {
  // Each block at its offset: the holes of a sparse entry lie between its blocks and after
  // the last one, and stay holes in the file.
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  std::uint64_t end = 0;
  for (;;) {
    const int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF)
      break;
    // A warning from the library ends the copy as well.
    if (status != ARCHIVE_OK)
      return std::unexpected(archive_error(reader));
    if (::lseek(file, offset, SEEK_SET) != offset ||
        !write_all(file, std::string_view(static_cast<const char*>(block), size)))
      return std::unexpected(entry_error(name, errno));
    // The end of the furthest block so far. Blocks of 4096 bytes at 0 and 1048576 give 1052672,
    // with a hole between them.
    end = std::max(end, static_cast<std::uint64_t>(offset) + size);
  }
  // Seeking and writing cannot make a hole after the last block. If the entry above has size
  // 2097152, the file is extended from 1052672 to that.
  if (archive_entry_size_is_set(entry) &&
      static_cast<std::uint64_t>(archive_entry_size(entry)) > end &&
      ::ftruncate(file, archive_entry_size(entry)) != 0)
    return std::unexpected(entry_error(name, errno));
  // The mask drops the set-user-ID, set-group-ID and sticky bits.
  if (::fchmod(file, archive_entry_perm(entry) & 0777) != 0)
    return std::unexpected(entry_error(name, errno));
  // Set last, since writing or extending the file would change its modification time again. The
  // access time is left alone.
  const timespec times[2] = {
      {0, UTIME_OMIT},
      {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
  };
  if (::futimens(file, times) != 0)
    return std::unexpected(entry_error(name, errno));
  return {};
}

}  // namespace vorla
