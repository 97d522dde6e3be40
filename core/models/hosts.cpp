/*
 * Reads each host from its environment variable, falling back to the default that the build
 * defines as a macro.
 */
#include "core/models/hosts.h"

#include <string_view>

#include "core/util/environment.h"

namespace vorla {
namespace {

std::string host_from(const char* variable, std::string_view build_default) {
  std::string host = environment_value(variable).value_or(std::string(build_default));
  // Callers append paths that begin with "/", so every trailing slash goes, not just one.
  while (host.ends_with('/'))
    host.pop_back();
  return host;
}

}  // namespace

std::string model_host() {
  return host_from("VORLA_MODEL_HOST", VORLA_DEFAULT_MODEL_HOST);
}

std::string release_host() {
  return host_from("VORLA_RELEASE_HOST", VORLA_DEFAULT_RELEASE_HOST);
}

std::string release_api_host() {
  return host_from("VORLA_RELEASE_API_HOST", VORLA_DEFAULT_RELEASE_API_HOST);
}

}  // namespace vorla
