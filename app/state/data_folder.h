#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/util/error.h"

namespace vorla {

// Reads one environment variable; empty when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> process_env(const char* name);

// The application data folder: VORLA_DATA_DIR when set, else $XDG_DATA_HOME/no.ravo.vorla,
// else ~/.local/share/no.ravo.vorla. Fails when no home folder is known.
Result<std::filesystem::path> data_folder_location(const EnvLookup& env);

// Finds the application data folder and creates it with every missing ancestor. Removes the
// temporary files that saves interrupted by an earlier end of the program left there.
Result<std::filesystem::path> create_data_folder(const EnvLookup& env);

}  // namespace vorla
