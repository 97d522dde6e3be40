#include "core/util/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "core/util/file_descriptor.h"
#include "core/util/json_parser.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger files_log{"vorla_core::files"};

enum class ReadOutcome { Read, Missing, Unusable };

// Reads a regular file of at most `max_bytes` whole. Nothing at the path is Missing;
// anything else that cannot be read as such a file (a folder, a FIFO, a device, a file
// too big or unreadable) is Unusable. Never blocks on a FIFO or device.
ReadOutcome read_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                              std::string& out) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    // Taken at once: the logger's first use may change errno before the message reads it.
    const int error = errno;
    if (error == ENOENT)
      return ReadOutcome::Missing;
    files_log->warn("cannot open {}: {}", path.string(), std::strerror(error));
    return ReadOutcome::Unusable;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    files_log->warn("{} is not a regular file", path.string());
    return ReadOutcome::Unusable;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
    files_log->warn("{} holds {} bytes, more than the {} such a file may", path.string(),
                    info.st_size, max_bytes);
    return ReadOutcome::Unusable;
  }
  out.clear();
  out.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0)
      break;
    if (count < 0) {
      const int error = errno;
      if (error == EINTR)
        continue;
      files_log->warn("cannot read {}: {}", path.string(), std::strerror(error));
      return ReadOutcome::Unusable;
    }
    out.append(buffer, static_cast<std::size_t>(count));
    // The file may grow while it is read.
    if (out.size() > max_bytes) {
      files_log->warn("{} grew beyond the {} bytes such a file may hold", path.string(), max_bytes);
      return ReadOutcome::Unusable;
    }
  }
  return ReadOutcome::Read;
}

// Where writes go. A symbolic link (say, into a folder of dotfiles) stays a link: the file
// it points to is replaced, not the link.
std::filesystem::path write_target(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error))
    return path;
  std::filesystem::path target = std::filesystem::canonical(path, error);
  return error ? path : target;
}

// Renames `from` to `to` unless something is at `to`, where errno is then EEXIST.
bool rename_unless_taken(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL)
    return false;
  // A file system that cannot refuse to replace (NFS, some FUSE ones): look first.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Moves the damaged `file` to the first free name of "<name>.damaged", "<name>.damaged-2",
// "<name>.damaged-3" and so on, so that no earlier kept copy is replaced.
Result<void> move_damaged_aside(const std::filesystem::path& file) {
  for (int number = 1;; ++number) {
    std::filesystem::path kept = file;
    kept += number == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(number);
    if (rename_unless_taken(file, kept)) {
      files_log->warn("kept the damaged {} as {}", file.string(), kept.string());
      return {};
    }
    if (errno == ENOENT)
      return {};
    if (errno != EEXIST)
      return fail("cannot move the damaged " + file.string() + " aside",
                  Error(std::strerror(errno)));
  }
}

}  // namespace

std::optional<nlohmann::ordered_json> DataFile::read_json() {
  std::string text;
  switch (read_regular_file(path_, max_bytes_, text)) {
    case ReadOutcome::Missing:
      return std::nullopt;
    case ReadOutcome::Unusable:
      damaged_ = true;
      return std::nullopt;
    case ReadOutcome::Read:
      break;
  }
  auto json = parse_json_strictly(text);
  if (!json) {
    damaged_ = true;
    return std::nullopt;
  }
  return std::move(*json);
}

Result<StagedFile> DataFile::stage(std::string_view contents) const {
  // A file the next start would refuse to read would lose the record it replaced.
  if (contents.size() > max_bytes_) {
    return fail("cannot write " + path_.string(),
                Error(std::to_string(contents.size()) + " bytes are more than the " +
                      std::to_string(max_bytes_) + " such a file may hold"));
  }
  if (path_.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    if (error) {
      return fail("cannot create the folder " + path_.parent_path().string(),
                  Error(error.message()));
    }
  }
  return StagedFile::write_beside(write_target(path_), contents);
}

Result<void> DataFile::install(StagedFile& staged) {
  if (damaged_) {
    if (auto moved = move_damaged_aside(write_target(path_)); !moved)
      return moved;
    damaged_ = false;
  }
  return staged.install();
}

Result<void> DataFile::replace(std::string_view contents) {
  auto staged = VORLA_TRY(stage(contents));
  if (auto installed = install(staged); !installed)
    return installed;
  staged.sync_folder();
  return {};
}

}  // namespace vorla
