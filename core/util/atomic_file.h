#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "core/util/error.h"

namespace vorla {

// 16 random lower-case hexadecimal digits, for the names of temporary files and folders.
std::string random_name_suffix();

// New contents for a file, written and flushed to a temporary file beside it and waiting
// to replace it. Lets a caller do the slow part (writing, flushing) before it takes a lock
// and only the rename under the lock. Dropped without `install`, the temporary file goes.
class StagedFile {
 public:
  static Result<StagedFile> write_beside(const std::filesystem::path& target,
                                         std::string_view contents);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  // Renames the temporary file over the target, in one step.
  Result<void> install();
  // Makes the rename durable; best effort. Needs no lock.
  void sync_folder() const;

 private:
  StagedFile(std::filesystem::path temp_path, std::filesystem::path target)
      : temp_path_(std::move(temp_path)), target_(std::move(target)) {}

  std::filesystem::path temp_path_;
  std::filesystem::path target_;
  bool installed_ = false;
};

// Replaces `path` with `contents` so that readers see either the old file or the whole
// new one, never a part: the bytes go to a temporary file in the same folder, are
// flushed to disk and then renamed over `path`. The new file keeps the permission bits
// (and, where the process may, the owner) of the file it replaces; a file that is new
// gets 0666 less the umask. On failure the old file is untouched and no temporary file is left.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view contents);

// Removes the temporary files that saves into `folder` left behind when the program was
// killed before they were renamed: only regular files, only by the names saves give them.
// Call at start, before anything saves there. Returns how many it removed.
int remove_leftover_staged_files(const std::filesystem::path& folder);

}  // namespace vorla
