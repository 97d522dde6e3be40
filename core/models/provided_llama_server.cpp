#include "core/models/provided_llama_server.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "core/models/llama_runtime.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger models_log{"vorla_core::models"};

std::optional<std::filesystem::path> search_path(std::string_view folders) {
  while (!folders.empty()) {
    const auto colon = folders.find(':');
    const std::filesystem::path folder(folders.substr(0, colon));
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (!folder.is_absolute())
      continue;
    const std::filesystem::path candidate = folder / LLAMA_SERVER_NAME;
    if (is_executable_file(candidate))
      return candidate;
  }
  return std::nullopt;
}

}  // namespace

bool is_executable_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

DownloadResult<std::optional<std::filesystem::path>> find_provided_llama_server() {
  if (const char* chosen = std::getenv("VORLA_LLAMA_SERVER");
      chosen != nullptr && *chosen != '\0') {
    if (!is_executable_file(chosen)) {
      models_log->error("VORLA_LLAMA_SERVER names {}, which is not an executable file", chosen);
      return std::unexpected(DownloadError::NotExecutable{chosen});
    }
    models_log->info("using llama-server from VORLA_LLAMA_SERVER: {}", chosen);
    return std::filesystem::path(chosen);
  }
  if (const char* folders = std::getenv("PATH"); folders != nullptr) {
    if (auto found = search_path(folders)) {
      models_log->info("using llama-server found on PATH: {}", found->string());
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace vorla
