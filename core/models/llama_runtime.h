#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/models/download.h"
#include "core/models/download_error.h"
#include "core/models/ensure_models.h"

namespace vorla {

inline constexpr std::string_view LLAMA_RELEASE = "b10909";
inline constexpr std::string_view LLAMA_SERVER_NAME = "llama-server";
inline constexpr std::string_view LLAMA_PROGRESS_LABEL = "llama.cpp";

// A release archive of the runtime: where it lies on the release host, its exact size and
// its SHA-256 digest (64 hexadecimal digits; empty when none is known).
struct RuntimeArchive {
  std::string_view file_name;
  std::string_view url_path;
  std::uint64_t size;
  std::string_view sha256;
};

// The pinned release for macOS on Apple silicon. Its digest is a build setting
// (VORLA_LLAMA_ARCHIVE_SHA256); a build without one cannot install the runtime.
const RuntimeArchive& pinned_llama_archive();

// Where the runtime lives for a given models folder: everything sits in the application
// data folder, the models folder's parent.
struct RuntimeLayout {
  std::filesystem::path runtime_folder;  // llama/b10909
  std::filesystem::path executable;      // llama/b10909/llama-server
  std::filesystem::path archive;         // llama/b10909.tar.gz
};
RuntimeLayout llama_runtime_layout(const std::filesystem::path& models_folder);

// Gives the path of `llama-server`, installing the pinned release first when it is not
// there: the archive is downloaded from the release host, checked against its pinned
// digest, unpacked flat into the runtime folder and removed. Progress is reported under
// the label "llama.cpp".
DownloadResult<std::filesystem::path> ensure_llama_runtime(
    const std::filesystem::path& models_folder, const DownloadStatusReporter& status,
    const DownloadSettings& settings = {});

// The same for any release archive.
DownloadResult<std::filesystem::path> ensure_llama_runtime_from(
    const RuntimeArchive& archive, const std::filesystem::path& models_folder,
    const DownloadStatusReporter& status, const DownloadSettings& settings = {});

}  // namespace vorla
