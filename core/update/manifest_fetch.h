#pragma once

#include <string>

#include "core/net/download.h"
#include "core/update/update_error.h"

namespace vorla {

// Fetches the update manifest at `endpoint`, which must be https, as the other downloads
// fetch (redirects checked, VORLA_CA_BUNDLE trusted beside the system's authorities), at
// most 1 MiB of it. No endpoint, one that is not https, an unsuccessful answer and a
// redirect away from https are faults of the configuration; a connection that fails,
// stalls or breaks off, or an answer too big for a manifest, is not.
UpdateResult<std::string> fetch_update_manifest(const std::string& endpoint,
                                                const DownloadSettings& settings = {});

}  // namespace vorla
