#include "core/util/atomic_file.h"

#include <fcntl.h>
#include <spdlog/fmt/fmt.h>
#include <sys/random.h>
#include <unistd.h>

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

std::string random_suffix() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != sizeof bits) {
    bits = static_cast<std::uint64_t>(::getpid()) ^ static_cast<std::uint64_t>(::time(nullptr));
  }
  return fmt::format("{:016x}", bits);
}

std::filesystem::path containing_folder(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

// Makes the rename itself durable. Best effort: not every file system can sync a folder.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

// A freshly created temporary file that is removed again unless it was renamed into place.
class TempFile {
 public:
  static Result<TempFile> create_beside(const std::filesystem::path& target) {
    const std::filesystem::path folder = containing_folder(target);
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      auto path = folder / ("." + target.filename().string() + ".tmp-" + random_suffix());
      // Mode 0666 lets the umask decide, as for any newly created file.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0)
        return TempFile(std::move(path), fd);
      if (errno != EEXIST)
        return std::unexpected(errno_error("cannot create " + path.string(), errno));
    }
    return fail("cannot create a temporary file in " + folder.string());
  }

  TempFile(TempFile&& other) noexcept
      : path_(std::move(other.path_)),
        fd_(std::exchange(other.fd_, -1)),
        keep_(std::exchange(other.keep_, true)) {}
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    if (fd_ >= 0)
      ::close(fd_);
    if (!keep_)
      ::unlink(path_.c_str());
  }

  Result<void> write_and_sync(std::string_view contents) {
    if (!write_all(fd_, contents))
      return std::unexpected(errno_error("cannot write " + path_.string(), errno));
    if (::fsync(fd_) != 0)
      return std::unexpected(errno_error("cannot flush " + path_.string(), errno));
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
      return std::unexpected(errno_error("cannot close " + path_.string(), errno));
    return {};
  }

  Result<void> rename_to(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      return std::unexpected(errno_error("cannot replace " + target.string(), errno));
    }
    keep_ = true;
    return {};
  }

 private:
  TempFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::filesystem::path path_;
  int fd_;
  bool keep_ = false;
};

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view contents) {
  auto temp = TempFile::create_beside(path);
  if (!temp)
    return std::unexpected(std::move(temp.error()));
  if (auto written = temp->write_and_sync(contents); !written)
    return written;
  if (auto renamed = temp->rename_to(path); !renamed)
    return renamed;
  sync_folder(containing_folder(path));
  return {};
}

}  // namespace vorla
