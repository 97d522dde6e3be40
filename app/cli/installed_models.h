#pragma once

#include <filesystem>
#include <optional>

#include "app/state/data_folder.h"
#include "core/util/error.h"

namespace vorla {

// The models the desktop program has fetched for the user's settings.
struct InstalledModels {
  std::filesystem::path speech;
  // Present once the program has fetched it.
  std::optional<std::filesystem::path> voice_activity;
};

// The speech model chosen in the settings, in the models folder of the application data
// folder. Fails with a message for the user when the folder is unknown or the model has
// not been fetched yet.
Result<InstalledModels> installed_models(const EnvLookup& env);

}  // namespace vorla
