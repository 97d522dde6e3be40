#pragma once

#include <string>

namespace vorla {

// An HTTP status as people read it: the code, a space and the standard reason phrase, such
// as "503 Service Unavailable", or "<unknown status code>" after the code when it has none.
std::string http_status_text(long code);

}  // namespace vorla
