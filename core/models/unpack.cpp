#include "core/models/unpack.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/util/archive_reading.h"
#include "core/util/file_descriptor.h"

namespace vorla {
namespace {

// Each entry is made under this name first and then renamed over its own name, which
// replaces a link itself rather than what it points to.
constexpr const char* STAGING_NAME = ".unpacking";

// The name an entry gets in the flat folder: the last component of its path.
std::optional<std::string> flat_name(const char* pathname) {
  if (pathname == nullptr)
    return std::nullopt;
  std::string_view path(pathname);
  while (path.ends_with('/'))
    path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..")
    return std::nullopt;
  return std::string(name);
}

// The folder the entries land in, reached only through its own descriptor.
class FlatFolder {
 public:
  static Result<FlatFolder> open(const std::filesystem::path& path) {
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
      return std::unexpected(entry_error(path.string(), errno));
    return FlatFolder(path, std::move(folder));
  }

  Result<void> write_file(archive* reader, archive_entry* entry, const std::string& name) {
    discard_staging();
    UniqueFd file(::openat(folder_.get(), STAGING_NAME,
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file)
      return std::unexpected(entry_error(name, errno));
    auto written = write_entry_contents(reader, entry, file.get(), name);
    if (written && !file.close())
      written = std::unexpected(entry_error(name, errno));
    if (written)
      written = commit(name);
    if (!written)
      discard_staging();
    return written;
  }

  Result<void> write_link(const char* target, const std::string& name) {
    discard_staging();
    if (::symlinkat(target, folder_.get(), STAGING_NAME) != 0)
      return std::unexpected(entry_error(name, errno));
    auto committed = commit(name);
    if (!committed)
      discard_staging();
    return committed;
  }

 private:
  FlatFolder(std::filesystem::path path, UniqueFd folder)
      : path_(std::move(path)), folder_(std::move(folder)) {}

  // Moves the staged entry to `name`, replacing whatever is there: a file, a link, or a
  // folder, which rename cannot replace and is removed first.
  Result<void> commit(const std::string& name) {
    if (::renameat(folder_.get(), STAGING_NAME, folder_.get(), name.c_str()) == 0)
      return {};
    if (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) {
      std::error_code error;
      std::filesystem::remove_all(path_ / name, error);
      if (error)
        return std::unexpected(Error(name + ": " + error.message()));
      if (::renameat(folder_.get(), STAGING_NAME, folder_.get(), name.c_str()) == 0)
        return {};
    }
    return std::unexpected(entry_error(name, errno));
  }

  void discard_staging() { ::unlinkat(folder_.get(), STAGING_NAME, 0); }

  std::filesystem::path path_;
  UniqueFd folder_;
};

}  // namespace

Result<void> unpack_flat(const std::filesystem::path& archive_path,
                         const std::filesystem::path& folder_path) {
  auto folder = VORLA_TRY(FlatFolder::open(folder_path));

  auto reader = VORLA_TRY(open_archive(archive_path));

  archive_entry* entry = nullptr;
  while (true) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF)
      return {};
    if (status < ARCHIVE_WARN)
      return std::unexpected(archive_error(reader.get()));

    const auto name = flat_name(archive_entry_pathname(entry));
    if (!name)
      continue;
    const auto type = archive_entry_filetype(entry);
    Result<void> unpacked;
    if (type == AE_IFREG && archive_entry_hardlink(entry) == nullptr) {
      unpacked = folder.write_file(reader.get(), entry, *name);
    } else if (type == AE_IFLNK && archive_entry_symlink(entry) != nullptr) {
      unpacked = folder.write_link(archive_entry_symlink(entry), *name);
    }
    if (!unpacked)
      return unpacked;
  }
}

}  // namespace vorla
