#include "core/util/atomic_file.h"

#include <fcntl.h>
#include <spdlog/fmt/fmt.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/util/file_descriptor.h"

namespace vorla {
namespace {

Error errno_error(const std::string& what, int error_number) {
  return Error(what, Error(std::strerror(error_number)));
}

constexpr std::string_view kStagedMarker = ".tmp-";
constexpr std::size_t kSuffixDigits = 16;

std::filesystem::path containing_folder(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

// Gives the new file `fd` the permission bits of the file it replaces, and its owner where
// this process may, so that a file the user restricted stays restricted. Nothing to do
// when there is no such file yet.
Result<void> keep_access_of(const std::filesystem::path& target, int fd,
                            const std::filesystem::path& path) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0)
    return {};
  // Only root may hand a file to another user; anyone else keeps the file as theirs.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
    return std::unexpected(errno_error("cannot set the owner of " + path.string(), errno));
  if (::fchmod(fd, old.st_mode & 07777) != 0)
    return std::unexpected(errno_error("cannot set the permissions of " + path.string(), errno));
  return {};
}

// Writes, flushes and closes `fd`; `path` names it in errors.
Result<void> write_and_close(UniqueFd fd, const std::filesystem::path& path,
                             std::string_view contents) {
  if (!write_all(fd.get(), contents))
    return std::unexpected(errno_error("cannot write " + path.string(), errno));
  if (::fsync(fd.get()) != 0)
    return std::unexpected(errno_error("cannot flush " + path.string(), errno));
  if (!fd.close())
    return std::unexpected(errno_error("cannot close " + path.string(), errno));
  return {};
}

// Makes a rename in the folder of `file` durable. Best effort: not every file system can
// sync a folder.
void sync_folder_of(const std::filesystem::path& file) {
  const int fd = ::open(containing_folder(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

// Whether `name` is one that write_beside gives its temporary files: ".NAME.tmp-" and 16
// lower-case hexadecimal digits.
bool is_staged_file_name(std::string_view name) {
  if (name.size() < 1 + 1 + kStagedMarker.size() + kSuffixDigits || !name.starts_with('.'))
    return false;
  const std::string_view suffix = name.substr(name.size() - kSuffixDigits);
  const std::string_view marker =
      name.substr(name.size() - kSuffixDigits - kStagedMarker.size(), kStagedMarker.size());
  return marker == kStagedMarker && std::ranges::all_of(suffix, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

std::string random_name_suffix() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != sizeof bits) {
    bits = static_cast<std::uint64_t>(::getpid()) ^ static_cast<std::uint64_t>(::time(nullptr));
  }
  return fmt::format("{:0{}x}", bits, kSuffixDigits);
}

Result<StagedFile> StagedFile::write_beside(const std::filesystem::path& target,
                                            std::string_view contents) {
  const std::filesystem::path folder = containing_folder(target);
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto path = folder / ("." + target.filename().string() + std::string(kStagedMarker) +
                          random_name_suffix());
    // Mode 0666 lets the umask decide, as for any newly created file.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd) {
      StagedFile staged(std::move(path), target);
      VORLA_TRY(keep_access_of(target, fd.get(), staged.temp_path_));
      VORLA_TRY(write_and_close(std::move(fd), staged.temp_path_, contents));
      return staged;
    }
    if (errno != EEXIST)
      return std::unexpected(errno_error("cannot create " + path.string(), errno));
  }
  return fail("cannot create a temporary file in " + folder.string());
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : temp_path_(std::move(other.temp_path_)),
      target_(std::move(other.target_)),
      installed_(std::exchange(other.installed_, true)) {}

StagedFile::~StagedFile() {
  if (!installed_)
    ::unlink(temp_path_.c_str());
}

Result<void> StagedFile::install() {
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0)
    return std::unexpected(errno_error("cannot replace " + target_.string(), errno));
  installed_ = true;
  return {};
}

void StagedFile::sync_folder() const {
  sync_folder_of(target_);
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view contents) {
  auto staged = VORLA_TRY(StagedFile::write_beside(path, contents));
  if (auto installed = staged.install(); !installed)
    return installed;
  staged.sync_folder();
  return {};
}

int remove_leftover_staged_files(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error)
    return removed;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!is_staged_file_name(name) || !entry.is_regular_file(error) || entry.is_symlink(error))
      continue;
    if (::unlink(entry.path().c_str()) == 0)
      ++removed;
  }
  return removed;
}

}  // namespace vorla
