#pragma once

#include <optional>
#include <string>

namespace vorla {

// The permissions record the window gets: {"accessibility":true|false}, or null where the
// system has no such grant.
std::string permissions_to_json(std::optional<bool> accessibility);

}  // namespace vorla
