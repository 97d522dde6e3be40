/*
 * Gives the updater's endpoint and public key, letting an environment variable override the value
 * built in.
 */
#include "core/update/update_configuration.h"

#include "core/util/environment.h"

namespace vorla {

std::string update_endpoint() {
  return environment_value("VORLA_UPDATE_ENDPOINT").value_or(VORLA_DEFAULT_UPDATE_ENDPOINT);
}

std::string update_public_key() {
  return environment_value("VORLA_UPDATE_PUBLIC_KEY").value_or(VORLA_UPDATE_PUBLIC_KEY);
}

}  // namespace vorla
