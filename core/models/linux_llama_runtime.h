#pragma once

#include <filesystem>
#include <string_view>

#include "core/models/ensure_models.h"
#include "core/models/llama_runtime.h"
#include "core/net/download.h"
#include "core/net/download_error.h"

namespace vorla {

// Gives the `llama-server` to run on Linux, the first of:
//   1. the one the user provides (find_provided_llama_server);
//   2. the release's Linux build `build` installed in its runtime folder;
//   3. that build freshly installed: the release host's API is asked for the archive's
//      name, size and SHA-256 first (release_metadata.h), and the archive must match both
//      the size and `pinned_sha256`, or the host's digest when no pin is given.
// The archive chosen is "llama-b10909-bin-ubuntu-x64" (the processor's build) or
// "llama-b10909-bin-ubuntu-vulkan-x64" (Vulkan's), with ".tar.gz" or, failing that,
// ".zip". Whatever is chosen must be an executable file; it is logged once.
DownloadResult<std::filesystem::path> find_or_install_llama_server(
    const std::filesystem::path& models_folder, LlamaBuild build,
    const DownloadStatusReporter& status, std::string_view pinned_sha256,
    const DownloadSettings& settings = {});

}  // namespace vorla
