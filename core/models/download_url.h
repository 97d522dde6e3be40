#pragma once

#include <string>

#include "core/models/download_error.h"

namespace vorla {

// Whether files may be fetched from `url`: over https, or over plain http from this machine
// itself (127.0.0.0/8, ::1, localhost), where nobody on the network can change them. Any
// other scheme is refused as InsecureUrl naming it; a URL that cannot be read, as Network.
DownloadResult<void> check_download_url(const std::string& url);

}  // namespace vorla
