/*
 * Finds a llama-server to run, or installs one from a release archive.
 * find_or_install_llama_server tries a server the user provides, then the one in the runtime
 * folder, and only then the network. For an install, describe_linux_archive reads the release's
 * metadata from the API host and returns a RuntimeArchive, which install_llama_runtime turns into
 * files in the layout of the chosen build.
 */
#include "core/models/linux_llama_runtime.h"

#include <string>
#include <vector>

#include "core/models/hosts.h"
#include "core/models/provided_llama_server.h"
#include "core/models/release_metadata.h"
#include "core/util/error.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constexpr std::string_view LLAMA_REPOSITORY = "ggml-org/llama.cpp";
// A release's description is a few hundred kilobytes at most.
constexpr std::uint64_t MAX_RELEASE_METADATA_SIZE = 4 << 20;

constinit TargetLogger models_log{"vorla_core::models"};

std::string release_subject() {
  return "llama.cpp " + std::string(LLAMA_RELEASE);
}

// The names the release gives `build` for this processor, preferred first; none where
// the release has no such build.
std::vector<std::string> linux_archive_names(LlamaBuild build) {
#if defined(__x86_64__)
  const std::string stem = "llama-" + std::string(LLAMA_RELEASE) + "-bin-ubuntu-" +
                           (build == LlamaBuild::Vulkan ? "vulkan-x64" : "x64");
  return {stem + ".tar.gz", stem + ".zip"};
#else
  (void)build;
  // With no names to look for there is no archive to pick, so on other processors only a provided
  // or already installed server can be used.
  return {};
#endif
}

// The Linux archive of the release with its size and digest, as the release host's API
// gives them; the pin, when there is one, stands for the digest.
DownloadResult<RuntimeArchive> describe_linux_archive(LlamaBuild build,
                                                      std::string_view pinned_sha256,
                                                      const DownloadSettings& settings) {
  const std::string release(LLAMA_RELEASE);
  const std::string url =
      release_api_host() + "/repos/" + std::string(LLAMA_REPOSITORY) + "/releases/tags/" + release;
  const std::string metadata = VORLA_TRY(download_text(
      url, MAX_RELEASE_METADATA_SIZE, "opplysningene om " + release_subject(), settings));
  auto asset =
      VORLA_TRY(find_release_asset(metadata, linux_archive_names(build), release_subject()));
  // A pin wins even when the host gives a digest too. Without either, the archive is refused here,
  // before it is downloaded, since there would be nothing to compare its contents with.
  const std::string sha256 = pinned_sha256.empty() ? asset.sha256 : std::string(pinned_sha256);
  if (sha256.empty()) {
    return std::unexpected(DownloadError::Unverified{
        release_subject(), "utgivelsesverten oppgir ingen gyldig SHA-256 for " + asset.name});
  }
  return RuntimeArchive{
      .file_name = asset.name,
      .url_path =
          "/" + std::string(LLAMA_REPOSITORY) + "/releases/download/" + release + "/" + asset.name,
      .size = asset.size,
      .sha256 = sha256,
  };
}

}  // namespace

DownloadResult<std::filesystem::path> find_or_install_llama_server(
    const std::filesystem::path& models_folder, LlamaBuild build,
    const DownloadStatusReporter& status, std::string_view pinned_sha256,
    const DownloadSettings& settings) {
  // An empty optional means that the user provides none and the search goes on; a server named in
  // the environment that cannot run is an error and ends it here.
  auto provided = VORLA_TRY(find_provided_llama_server());
  if (provided)
    return std::move(*provided);

  const RuntimeLayout layout = llama_runtime_layout(models_folder, build);
  // Checked before anything is requested, so an installed server is found without a network.
  if (is_executable_file(layout.executable)) {
    models_log->info("using the installed llama-server: {}", layout.executable.string());
    return layout.executable;
  }
  const RuntimeArchive archive = VORLA_TRY(describe_linux_archive(build, pinned_sha256, settings));
  auto installed = install_llama_runtime(archive, layout, status, settings);
  // A matching digest says nothing of the file mode: the archive may hold a llama-server without
  // its executable bit, which is refused here rather than failing when it is started.
  if (installed && !is_executable_file(*installed)) {
    models_log->error("{} from {} is not an executable file", installed->string(),
                      archive.file_name);
    return std::unexpected(DownloadError::NotExecutable{installed->string()});
  }
  if (installed)
    models_log->info("using the newly installed llama-server: {}", installed->string());
  return installed;
}

}  // namespace vorla
