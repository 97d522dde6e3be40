#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/models/download.h"
#include "core/models/download_error.h"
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

// Creates `folder` and any missing ancestors (0777 less the umask); a failure is Write.
DownloadResult<void> create_folder(const std::filesystem::path& folder);

}  // namespace vorla
