/*
 * Works out where the application's data lives from environment variables, then makes that folder
 * ready for use. The lookup is a parameter, so the same code runs on the process environment or on
 * a prepared set of variables. Creation starts only after a location is found, and the sweep for
 * temporary files comes last, once the folder exists.
 */
#include "app/state/data_folder.h"

#include <cstdlib>
#include <system_error>

#include "app/version.h"
#include "core/util/atomic_file.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger lib_log{"vorla_lib"};

}  // namespace

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  // Building a std::string from a null pointer is undefined, so an unset variable leaves here.
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

Result<std::filesystem::path> data_folder_location(const EnvLookup& env) {
  // An empty override counts as unset; a set one is used whole, without the bundle identifier.
  if (auto dir = env("VORLA_DATA_DIR"); dir && !dir->empty())
    return std::filesystem::path(*dir);
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute())
    return std::filesystem::path(*xdg) / kBundleIdentifier;
  auto home = env("HOME");
  if (!home || home->empty())
    return fail("could not find the home folder: HOME is not set");
  return std::filesystem::path(*home) / ".local" / "share" / kBundleIdentifier;
}

Result<std::filesystem::path> create_data_folder(const EnvLookup& env) {
  std::filesystem::path folder = VORLA_TRY(data_folder_location(env));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return fail("could not create the application data folder " + folder.string(),
                Error(error.message()));
  }
  if (const int removed = remove_leftover_staged_files(folder); removed > 0)
    lib_log->info("removed {} temporary files that interrupted saves left", removed);
  return folder;
}

}  // namespace vorla
