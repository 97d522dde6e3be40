/*
 * Finds the model files the desktop program keeps for the user: the data folder leads to the
 * settings, the settings to a model, and its file name to a path in the models folder. Only the
 * presence of the files is checked, not their contents.
 */
#include "app/cli/installed_models.h"

#include "app/state/app_paths.h"
#include "core/models/model_file.h"
#include "core/settings/settings_file.h"
#include "core/util/data_file.h"

namespace vorla {

Result<InstalledModels> installed_models(const EnvLookup& env) {
  auto data_folder = data_folder_location(env);
  if (!data_folder)
    return fail("fant ikke Vorlas datamappe", data_folder.error());
  const AppPaths paths = AppPaths::inside(*data_folder);
  DataFile settings_file = settings_data_file(paths.settings_file);
  const ModelFile& chosen = speech_model_file(read_settings_file(settings_file).model);

  InstalledModels models{paths.models_folder / chosen.file_name, std::nullopt};
  // Given to both checks so that a file system error counts as "not there" instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(models.speech, error)) {
    return fail("talemodellen " + models.speech.string() +
                " finnes ikke. Start Vorla så den lastes ned, eller oppgi --model STI");
  }
  const auto voice_activity = paths.models_folder / VOICE_ACTIVITY_MODEL.file_name;
  if (std::filesystem::is_regular_file(voice_activity, error))
    models.voice_activity = voice_activity;
  return models;
}

}  // namespace vorla
