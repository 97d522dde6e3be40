#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/models/ensure_models.h"
#include "core/net/download.h"
#include "core/net/download_error.h"

namespace vorla {

inline constexpr std::string_view LLAMA_RELEASE = "b10909";
inline constexpr std::string_view LLAMA_SERVER_NAME = "llama-server";
inline constexpr std::string_view LLAMA_PROGRESS_LABEL = "llama.cpp";

// Which of the release's builds to run: the processor's, or the one that runs on the
// graphics card through Vulkan (Linux only; macOS has one build, with Metal).
enum class LlamaBuild { Processor, Vulkan };

// A release archive of the runtime: where it lies on the release host, its exact size and
// its SHA-256 digest (64 hexadecimal digits; empty when none is known).
struct RuntimeArchive {
  std::string file_name;
  std::string url_path;
  std::uint64_t size;
  std::string sha256;
};

// The pinned release for macOS on Apple silicon. Its digest is a build setting
// (VORLA_LLAMA_ARCHIVE_SHA256); a build without one cannot install the runtime.
const RuntimeArchive& pinned_llama_archive();

// Where the runtime lives for a given models folder: everything sits in the application
// data folder, the models folder's parent. The Vulkan build has a folder of its own
// (llama/b10909-vulkan), so that either can be installed beside the other.
struct RuntimeLayout {
  std::filesystem::path runtime_folder;  // llama/b10909
  std::filesystem::path executable;      // llama/b10909/llama-server
  std::filesystem::path archive;         // llama/b10909.tar.gz
};
RuntimeLayout llama_runtime_layout(const std::filesystem::path& models_folder,
                                   LlamaBuild build = LlamaBuild::Processor);

// Gives the path of the `llama-server` to run, in this platform's way: on macOS the
// pinned release (ensure_llama_runtime_from), on Linux the first of a server the user
// provides and the release's Linux build `build` (find_or_install_llama_server). Progress
// of a download is reported under the label "llama.cpp".
DownloadResult<std::filesystem::path> ensure_llama_runtime(
    const std::filesystem::path& models_folder, LlamaBuild build,
    const DownloadStatusReporter& status, const DownloadSettings& settings = {});

// Gives the installed `llama-server` (any regular file of that name counts), installing
// `archive` first when there is none.
DownloadResult<std::filesystem::path> ensure_llama_runtime_from(
    const RuntimeArchive& archive, const std::filesystem::path& models_folder,
    const DownloadStatusReporter& status, const DownloadSettings& settings = {});

// Installs `archive` into the runtime folder: downloads it from the release host, checks
// it against its digest, unpacks it flat (tar.gz or zip, told apart by content) and
// removes it. Gives the executable's path once it exists.
DownloadResult<std::filesystem::path> install_llama_runtime(const RuntimeArchive& archive,
                                                            const RuntimeLayout& layout,
                                                            const DownloadStatusReporter& status,
                                                            const DownloadSettings& settings);

}  // namespace vorla
