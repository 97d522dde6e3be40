#pragma once

#include <string>

#include "app/state/status.h"

namespace vorla {

// The compact JSON of a status: "kind" first, then "progress" (null when not finite) and
// "file" for a download, or "message" for an error.
std::string status_to_json(const Status& status);

// The payload of a level event: the number, or null when it is not finite.
std::string level_to_json(float level);

}  // namespace vorla
