/*
 * Maps a speech model choice to its catalogue entry and checks model files on disk by size.
 */
#include "core/models/model_file.h"

#include <system_error>

namespace vorla {

const ModelFile& speech_model_file(SpeechModel model) {
  switch (model) {
    case SpeechModel::Large:
      return LARGE_SPEECH_MODEL;
    case SpeechModel::Medium:
      return MEDIUM_SPEECH_MODEL;
    case SpeechModel::Small:
      return SMALL_SPEECH_MODEL;
  }
  // Reached when no case matches, as with a number cast to the enum.
  return LARGE_SPEECH_MODEL;
}

bool is_present(const std::filesystem::path& folder, const ModelFile& entry) {
  std::error_code error;
  const auto size = std::filesystem::file_size(folder / entry.file_name, error);
  return !error && size == entry.size;
}

}  // namespace vorla
