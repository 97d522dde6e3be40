/*
 * Finds the folder a program was installed in from its executable's path, and asks Linux for the
 * path of the running one.
 */
#include "core/util/program_folder.h"

#include <system_error>

namespace vorla {

std::optional<std::filesystem::path> installed_program_folder(
    const std::filesystem::path& executable) {
  const std::filesystem::path bin = executable.parent_path();
  if (bin.filename() != "bin")
    return std::nullopt;
  std::filesystem::path folder = bin.parent_path();
  std::error_code error;
  // With the error_code overload, a missing marker or a failed lookup gives false instead of an
  // exception.
  if (!std::filesystem::is_regular_file(folder / PROGRAM_FOLDER_MARKER, error))
    return std::nullopt;
  return folder;
}

std::filesystem::path running_executable() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

}  // namespace vorla
