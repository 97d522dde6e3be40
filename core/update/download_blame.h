#pragma once

#include <string>

#include "core/net/download_error.h"
#include "core/update/update_error.h"

namespace vorla {

// Which answers outside 200..299 the published files are to blame for: every one, or only
// the client errors (400..499), the others being the server's passing trouble.
enum class BlamedAnswers { All, ClientErrors };

// Whose fault a failed download of the updater is, as an UpdateError that says
// `what_failed` and carries the download's own text. An address that files may not come
// from, or an answer that `blamed` covers, is the configuration's; the network, the disk
// and everything else are not.
UpdateError blame_download_failure(const DownloadError& failure, std::string what_failed,
                                   BlamedAnswers blamed);

}  // namespace vorla
