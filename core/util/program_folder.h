#pragma once

#include <filesystem>
#include <optional>

namespace vorla {

// The name of the file that marks the root of an installed program folder: `cmake --install`
// puts it there beside bin/ and share/, and the build tree never has it.
inline constexpr const char* PROGRAM_FOLDER_MARKER = "vorla-program-folder";

// The program folder that `executable` was installed in: the folder whose bin/ holds it
// and which carries the marker. Empty for a program run from anywhere else, such as the
// build tree.
std::optional<std::filesystem::path> installed_program_folder(
    const std::filesystem::path& executable);

// The running program's executable, as the kernel knows it.
std::filesystem::path running_executable();

}  // namespace vorla
