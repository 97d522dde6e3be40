#pragma once

#include <string>

#include "core/update/update_error.h"

namespace vorla {

// Fetches the update manifest at `endpoint`, over https only (redirects too), with the
// extra certificate authority of VORLA_CA_BUNDLE trusted beside the system's. No endpoint,
// one that is not https, an unsuccessful answer and an answer too big for a manifest are
// faults of the configuration; a connection that fails or stalls is not.
UpdateResult<std::string> fetch_update_manifest(const std::string& endpoint);

}  // namespace vorla
