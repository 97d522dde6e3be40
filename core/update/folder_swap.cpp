/*
 * Puts a staged folder in a program folder's place by renames alone. swap_folders works through
 * the FolderRenames it is given: it tries the exchange first, falls back to two plain renames, and
 * takes the first of these back if the second fails. Where the old program ends up depends on the
 * route taken, so callers must use the returned path.
 */
#include "core/update/folder_swap.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace vorla {

FolderRenames system_folder_renames() {
  return {
      .exchange =
          [](const std::filesystem::path& from, const std::filesystem::path& to) {
            return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
          },
      .rename = [](const std::filesystem::path& from,
                   const std::filesystem::path& to) { return ::rename(from.c_str(), to.c_str()); },
  };
}

std::string ProgramFolderGone::display() const {
  return "cannot put the new program in place (" + move_in.display() + ") nor the old one back (" +
         put_back.display() + "); the old program lies at " + old_copy.string();
}

Result<std::filesystem::path> swap_folders(const std::filesystem::path& staging,
                                           const std::filesystem::path& program_folder,
                                           const std::filesystem::path& aside,
                                           const FolderRenames& renames) {
  // After an exchange the old program bears the staging name, and `aside` is not used.
  if (renames.exchange(staging, program_folder) == 0)
    return staging;
  // renameat2 answers EINVAL where the file system has no exchange. Another error, such as EACCES,
  // ends the swap with nothing moved.
  if (errno != EINVAL)
    return fail("cannot put the new program in place", os_error(errno));
  if (renames.rename(program_folder, aside) != 0)
    return fail("cannot move the old program aside", os_error(errno));
  if (renames.rename(staging, program_folder) == 0)
    return aside;
  // Kept before the next rename, which may overwrite errno.
  Error move_in = os_error(errno);
  if (renames.rename(aside, program_folder) != 0)
    return std::unexpected(
        Error::carrying(ProgramFolderGone{aside, std::move(move_in), os_error(errno)}));
  return fail("cannot put the new program in place", std::move(move_in));
}

}  // namespace vorla
