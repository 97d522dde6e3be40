#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "core/util/error.h"

namespace vorla {

// The renames a swap makes, each answering 0 or -1 with errno set, as the system calls do;
// tests replace them to make one fail.
struct FolderRenames {
  // Exchanges the two names in one step (renameat2 with RENAME_EXCHANGE).
  std::function<int(const std::filesystem::path&, const std::filesystem::path&)> exchange;
  std::function<int(const std::filesystem::path&, const std::filesystem::path&)> rename;
};

// The system's renames.
FolderRenames system_folder_renames();

// A swap that failed half-way and could not be undone: the program folder is gone, and the
// old program lies at `old_copy`.
struct ProgramFolderGone {
  std::filesystem::path old_copy;
  Error move_in;   // why the new program could not be moved in
  Error put_back;  // why the old one could not be put back

  std::string display() const;
};

// Swaps the two folders' names: in one step where the file system can, otherwise by moving
// the old folder to `aside` and the new one in, putting the old folder back if the second
// move fails. Gives where the old program now lies. A failure leaves `program_folder` and
// `staging` as they were, unless putting the old folder back failed too: that failure
// carries ProgramFolderGone.
Result<std::filesystem::path> swap_folders(const std::filesystem::path& staging,
                                           const std::filesystem::path& program_folder,
                                           const std::filesystem::path& aside,
                                           const FolderRenames& renames = system_folder_renames());

}  // namespace vorla
