/*
 * Opens tar and zip archives through libarchive and copies an entry's contents into a file that
 * the caller has opened. Errors about the archive carry the library's own text, those about the
 * file the entry's name and the system's message.
 */
#include "core/models/archive_reading.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "core/util/file_descriptor.h"

namespace vorla {
namespace {

constexpr std::size_t ARCHIVE_READ_SIZE = 32 * 1024;
constexpr std::size_t COPY_BUFFER_SIZE = 64 * 1024;

}  // namespace

Result<ArchiveReader> open_archive(const std::filesystem::path& path) {
  ArchiveReader reader(archive_read_new());
  if (!reader)
    return fail("cannot allocate an archive reader");
  // Only gzip compression and these two formats are enabled; other kinds of archive are refused.
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_read_support_format_zip(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), ARCHIVE_READ_SIZE) != ARCHIVE_OK)
    return std::unexpected(archive_error(reader.get()));
  return reader;
}

Error archive_error(archive* reader) {
  // libarchive gives null when it has recorded no error text.
  const char* text = archive_error_string(reader);
  return Error(text != nullptr ? text : "the archive cannot be read");
}

Error entry_error(const std::string& name, int error_number) {
  return Error(name + ": " + os_error(error_number).message());
}

// Reads on from the reader's current position, so `entry` must be the one whose header was read
// last. The descriptor is left open.
Result<void> write_entry_contents(archive* reader, archive_entry* entry, int file,
                                  const std::string& name) {
  std::vector<char> buffer(COPY_BUFFER_SIZE);
  for (;;) {
    const la_ssize_t count = archive_read_data(reader, buffer.data(), buffer.size());
    if (count < 0)
      return std::unexpected(archive_error(reader));
    if (count == 0)
      break;
    if (!write_all(file, std::string_view(buffer.data(), static_cast<std::size_t>(count))))
      return std::unexpected(entry_error(name, errno));
  }
  // The mask drops the set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755. fchmod does
  // not apply the umask.
  if (::fchmod(file, archive_entry_perm(entry) & 0777) != 0)
    return std::unexpected(entry_error(name, errno));
  // Set after the last write, which would otherwise move the modification time again; the access
  // time is left alone.
  const timespec times[2] = {
      {0, UTIME_OMIT},
      {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
  };
  if (::futimens(file, times) != 0)
    return std::unexpected(entry_error(name, errno));
  return {};
}

}  // namespace vorla
