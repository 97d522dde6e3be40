#pragma once

#include <string>

#include "core/net/download_error.h"
#include "core/util/error.h"

namespace vorla {

// The parts of an absolute URL that decide where it may lead.
struct UrlParts {
  std::string scheme;  // lower-case
  std::string host;
};

// `url`'s scheme and host, or why it is not an absolute URL.
Result<UrlParts> parse_url(const std::string& url);

// Whether files may be fetched from `url`: over https, or over plain http from this machine
// itself (127.0.0.0/8, ::1, localhost), where nobody on the network can change them. Any
// other scheme is refused as InsecureUrl naming it; a URL that cannot be read, as Network.
DownloadResult<void> check_download_url(const std::string& url);

}  // namespace vorla
