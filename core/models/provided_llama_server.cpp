/*
 * Looks for a llama-server in the environment variable first and on PATH second, and logs which
 * one it took. A variable that is set but unusable ends the search with an error instead of
 * falling through to PATH.
 */
#include "core/models/provided_llama_server.h"

#include <cstdlib>

#include "core/models/llama_runtime.h"
#include "core/util/executable_search.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger models_log{"vorla_core::models"};

}  // namespace

DownloadResult<std::optional<std::filesystem::path>> find_provided_llama_server() {
  // An empty value counts as unset.
  if (const char* chosen = std::getenv("VORLA_LLAMA_SERVER");
      chosen != nullptr && *chosen != '\0') {
    if (!is_executable_file(chosen)) {
      models_log->error("VORLA_LLAMA_SERVER names {}, which is not an executable file", chosen);
      return std::unexpected(DownloadError::NotExecutable{chosen});
    }
    models_log->info("using llama-server from VORLA_LLAMA_SERVER: {}", chosen);
    return std::filesystem::path(chosen);
  }
  if (auto found = find_on_path(LLAMA_SERVER_NAME)) {
    models_log->info("using llama-server found on PATH: {}", found->string());
    return found;
  }
  return std::nullopt;
}

}  // namespace vorla
