/*
 * Looks a variable up with getenv and returns a copy, which later changes to the environment
 * cannot touch.
 */
#include "core/util/environment.h"

#include <cstdlib>

namespace vorla {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0')
    return std::nullopt;
  return std::string(value);
}

}  // namespace vorla
