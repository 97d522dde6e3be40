#pragma once

#include <filesystem>
#include <optional>

#include "core/net/download_error.h"
#include "core/util/executable_search.h"

namespace vorla {

// A `llama-server` the user provides instead of the downloaded build, in this order:
// the path in VORLA_LLAMA_SERVER, used as it is (an error when it is not an executable
// file), then the first executable `llama-server` in the absolute folders of PATH
// (relative entries are skipped, so that the working folder never decides what runs).
// Nothing when neither names one.
DownloadResult<std::optional<std::filesystem::path>> find_provided_llama_server();

}  // namespace vorla
