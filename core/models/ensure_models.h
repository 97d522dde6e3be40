#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/net/download.h"
#include "core/net/download_error.h"
#include "core/settings/speech_model.h"

namespace vorla {

// Told, while downloading, which file is coming and how far the whole job has come
// (0.0 to 1.0); the application turns it into its downloading status.
using DownloadStatusReporter = std::function<void(std::string_view file, float progress)>;

// Makes sure the voice-activity model and the chosen speech model are in `models_folder`,
// downloading what is missing from the model host. The progress runs once from 0 to 1
// across everything downloaded; nothing is reported when nothing is missing.
DownloadResult<void> ensure_speech_models(const std::filesystem::path& models_folder,
                                          SpeechModel model, const DownloadStatusReporter& status,
                                          const DownloadSettings& settings = {});

// The same for the language model alone.
DownloadResult<void> ensure_language_model(const std::filesystem::path& models_folder,
                                           const DownloadStatusReporter& status,
                                           const DownloadSettings& settings = {});

// How the disk's failures name a file of the models folder, as in "Kunne ikke skrive
// modellfilen: <the system's text>".
inline constexpr std::string_view MODEL_FILE_STORED_AS = "modellfilen";

// The names a download of `file_name` into the models folder gives in its error texts.
inline DownloadNames model_download_names(std::string_view file_name) {
  return {file_name, MODEL_FILE_STORED_AS};
}

// A failure to write into the models folder, told by `description`.
inline DownloadError model_write_error(std::string description) {
  return DownloadError::Write{std::move(description), std::string(MODEL_FILE_STORED_AS)};
}

// Creates `folder` and any missing ancestors (0777 less the umask); a failure is Write.
DownloadResult<void> create_folder(const std::filesystem::path& folder);

}  // namespace vorla
