/*
 * Brings model files into the models folder. Both ensure functions create the folder first,
 * returning early if that fails, and then hand their fixed list of entries to download_missing.
 * That leaves out the entries already present, fetches the rest one by one from model_host(), and
 * returns the first failure without trying the entries after it.
 */
#include "core/models/ensure_models.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "core/models/hosts.h"
#include "core/models/model_file.h"

namespace vorla {
namespace {

// Downloads each missing entry in turn, reporting one progress across all of them.
DownloadResult<void> download_missing(const std::filesystem::path& folder,
                                      std::initializer_list<ModelFile> entries,
                                      const DownloadStatusReporter& status,
                                      const DownloadSettings& settings) {
  std::vector<ModelFile> missing;
  // The sum over the missing entries alone, so files already present do not count towards the
  // progress. With nothing missing it stays 0, but then no report divides by it.
  std::uint64_t total = 0;
  for (const ModelFile& entry : entries) {
    if (!is_present(folder, entry)) {
      missing.push_back(entry);
      total += entry.size;
    }
  }
  const std::string host = model_host();
  std::uint64_t done = 0;
  for (const ModelFile& entry : missing) {
    const TransferProgress report = [&](std::uint64_t bytes, std::uint64_t) {
      if (status) {
        // done holds the sizes of the entries finished before this one. With files of 885,098 and
        // 175,209,680 bytes missing, the first ends at 885,098 / 176,094,778, about 0.005, and the
        // second at 1.
        status(entry.file_name, static_cast<float>(done + bytes) / static_cast<float>(total));
      }
    };
    auto downloaded =
        download_file(host + std::string(entry.url_path), folder / entry.file_name, entry.size,
                      entry.magic, model_download_names(entry.file_name), report, settings);
    if (!downloaded)
      return downloaded;
    done += entry.size;
  }
  return {};
}

}  // namespace

DownloadResult<void> create_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    return std::unexpected(model_write_error(error.message()));
  return {};
}

DownloadResult<void> ensure_speech_models(const std::filesystem::path& models_folder,
                                          SpeechModel model, const DownloadStatusReporter& status,
                                          const DownloadSettings& settings) {
  if (auto created = create_folder(models_folder); !created)
    return created;
  return download_missing(models_folder, {VOICE_ACTIVITY_MODEL, speech_model_file(model)}, status,
                          settings);
}

DownloadResult<void> ensure_language_model(const std::filesystem::path& models_folder,
                                           const DownloadStatusReporter& status,
                                           const DownloadSettings& settings) {
  if (auto created = create_folder(models_folder); !created)
    return created;
  return download_missing(models_folder, {LANGUAGE_MODEL}, status, settings);
}

}  // namespace vorla
