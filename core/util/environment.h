#pragma once

#include <optional>
#include <string>

namespace vorla {

// The value of the environment variable `name`; empty when it is unset or set to "".
std::optional<std::string> environment_value(const char* name);

}  // namespace vorla
