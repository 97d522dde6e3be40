#include "core/util/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "core/util/json_text.h"
#include "core/util/log.h"

namespace vorla {
namespace {

const std::shared_ptr<spdlog::logger>& files_log() {
  static const auto log = logger("vorla_core::files");
  return log;
}

bool names_regular_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

enum class ReadOutcome { Read, Missing, Unreadable };

// Reads a regular file whole. Anything else at the path (nothing, a folder) is Missing:
// there is no file content to lose.
ReadOutcome read_regular_file(const std::filesystem::path& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return names_regular_file(path) ? ReadOutcome::Unreadable : ReadOutcome::Missing;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return ReadOutcome::Missing;
  }
  out.clear();
  out.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0)
      break;
    if (count < 0) {
      if (errno == EINTR)
        continue;
      ::close(fd);
      return ReadOutcome::Unreadable;
    }
    out.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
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

}  // namespace

std::filesystem::path DataFile::damaged_path() const {
  std::filesystem::path damaged = write_target(path_);
  damaged += ".damaged";
  return damaged;
}

std::optional<nlohmann::ordered_json> DataFile::read_json() {
  std::string text;
  switch (read_regular_file(path_, text)) {
    case ReadOutcome::Missing:
      return std::nullopt;
    case ReadOutcome::Unreadable:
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
    const std::filesystem::path damaged = write_target(path_);
    const std::filesystem::path kept = damaged_path();
    if (::rename(damaged.c_str(), kept.c_str()) == 0) {
      files_log()->warn("kept the damaged {} as {}", damaged.string(), kept.string());
    } else if (errno != ENOENT) {
      return fail("cannot move the damaged " + damaged.string() + " aside",
                  Error(std::strerror(errno)));
    }
    damaged_ = false;
  }
  return staged.install();
}

Result<void> DataFile::replace(std::string_view contents) {
  auto staged = stage(contents);
  if (!staged)
    return std::unexpected(std::move(staged.error()));
  if (auto installed = install(*staged); !installed)
    return installed;
  staged->sync_folder();
  return {};
}

}  // namespace vorla
