/*
 * Turns an optional yes or no into one of three fixed JSON texts.
 */
#include "app/state/permissions_json.h"

namespace vorla {

std::string permissions_to_json(std::optional<bool> accessibility) {
  if (!accessibility)
    return R"({"accessibility":null})";
  return *accessibility ? R"({"accessibility":true})" : R"({"accessibility":false})";
}

}  // namespace vorla
