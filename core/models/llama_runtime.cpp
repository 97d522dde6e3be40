/*
 * Locates llama-server under the application data folder and installs it from a pinned release
 * archive when needed. llama_runtime_layout derives the paths from the models folder.
 * ensure_llama_runtime_from returns early if the executable is there and otherwise hands over to
 * install_llama_runtime, which downloads, verifies, unpacks and deletes the archive in that order.
 */
#include "core/models/llama_runtime.h"

#include <cctype>
#include <string>
#include <system_error>

#include "core/models/ensure_models.h"
#include "core/models/file_sha256.h"
#include "core/models/hosts.h"
#include "core/models/linux_llama_runtime.h"
#include "core/models/unpack.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger models_log{"vorla_core::models"};

// Compares hex digests without regard to letter case, so "AB12" equals "ab12". The length check
// comes first because the loop indexes both strings by the length of the first.
bool same_digest(std::string_view actual, std::string_view expected) {
  if (actual.size() != expected.size())
    return false;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold, hence
    // the casts.
    if (std::tolower(static_cast<unsigned char>(actual[i])) !=
        std::tolower(static_cast<unsigned char>(expected[i]))) {
      return false;
    }
  }
  return true;
}

// Downloaded code is run only when it is exactly the file that was pinned.
DownloadResult<void> verify_archive(const RuntimeArchive& archive,
                                    const std::filesystem::path& path) {
  const auto digest = file_sha256(path);
  // A file that cannot be hashed is reported as a write error and is left on disk.
  if (!digest)
    return std::unexpected(model_write_error(digest.error().display()));
  if (same_digest(*digest, archive.sha256))
    return {};
  models_log->error("{} has SHA-256 {}, expected {}; removing it", path.string(), *digest,
                    archive.sha256);
  // The error_code overload does not throw when removal fails, so the caller still gets
  // Unverified.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return std::unexpected(DownloadError::Unverified{
      std::string(archive.file_name), "innholdet er ikke det som var ventet, og filen er slettet"});
}

}  // namespace

const RuntimeArchive& pinned_llama_archive() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const RuntimeArchive archive{
      "llama-b10909-bin-macos-arm64.tar.gz",
      "/ggml-org/llama.cpp/releases/download/b10909/llama-b10909-bin-macos-arm64.tar.gz",
      11145825,
      VORLA_LLAMA_ARCHIVE_SHA256,
  };
  return archive;
}

RuntimeLayout llama_runtime_layout(const std::filesystem::path& models_folder, LlamaBuild build) {
  std::filesystem::path models = models_folder;
  // A trailing slash leaves the last component empty: "/data/models/" first becomes
  // "/data/models", whose parent is "/data". Without this step the parent would be the models
  // folder itself.
  if (!models.has_filename())
    models = models.parent_path();
  // A bare relative name such as "models" has no parent, so it serves as the data folder itself.
  const std::filesystem::path data_folder =
      models.has_parent_path() ? models.parent_path() : models;
  RuntimeLayout layout;
  std::string folder(LLAMA_RELEASE);
  if (build == LlamaBuild::Vulkan)
    folder += "-vulkan";
  layout.runtime_folder = data_folder / "llama" / folder;
  layout.executable = layout.runtime_folder / LLAMA_SERVER_NAME;
  // The folder name has no dot, so the extension is appended: b10909-vulkan gives
  // b10909-vulkan.tar.gz. With a dot in the name, the part from the last dot on would be replaced.
  layout.archive = std::filesystem::path(layout.runtime_folder).replace_extension("tar.gz");
  return layout;
}

DownloadResult<std::filesystem::path> ensure_llama_runtime(
    const std::filesystem::path& models_folder, LlamaBuild build,
    const DownloadStatusReporter& status, const DownloadSettings& settings) {
#if defined(__APPLE__)
  (void)build;
  return ensure_llama_runtime_from(pinned_llama_archive(), models_folder, status, settings);
#else
  const std::string_view pin =
      build == LlamaBuild::Vulkan ? VORLA_LLAMA_VULKAN_ARCHIVE_SHA256 : VORLA_LLAMA_ARCHIVE_SHA256;
  return find_or_install_llama_server(models_folder, build, status, pin, settings);
#endif
}

DownloadResult<std::filesystem::path> ensure_llama_runtime_from(
    const RuntimeArchive& archive, const std::filesystem::path& models_folder,
    const DownloadStatusReporter& status, const DownloadSettings& settings) {
  const RuntimeLayout layout = llama_runtime_layout(models_folder);
  std::error_code error;
  // A lookup that fails counts as not installed instead of throwing.
  if (std::filesystem::is_regular_file(layout.executable, error))
    return layout.executable;
  return install_llama_runtime(archive, layout, status, settings);
}

DownloadResult<std::filesystem::path> install_llama_runtime(const RuntimeArchive& archive,
                                                            const RuntimeLayout& layout,
                                                            const DownloadStatusReporter& status,
                                                            const DownloadSettings& settings) {
  // Checked before a folder is created or a request is sent, so a refusal leaves the disk as it
  // was.
  if (archive.sha256.empty()) {
    models_log->error("this build has no SHA-256 for {}; refusing to install code it cannot check",
                      archive.file_name);
    return std::unexpected(DownloadError::Unverified{
        std::string(archive.file_name),
        "denne utgaven av Vorla mangler kontrollsummen som trengs for å installere den"});
  }

  VORLA_TRY(create_folder(layout.archive.parent_path()));
  // The fraction uses the pinned size, not the total passed as second argument: 2786456 of
  // 11145825 bytes gives about 0.25.
  const TransferProgress report = [&](std::uint64_t bytes, std::uint64_t) {
    if (status)
      status(LLAMA_PROGRESS_LABEL, static_cast<float>(bytes) / static_cast<float>(archive.size));
  };
  if (auto downloaded = download_file(release_host() + std::string(archive.url_path),
                                      layout.archive, archive.size, "",
                                      model_download_names(archive.file_name), report, settings);
      !downloaded) {
    return std::unexpected(std::move(downloaded.error()));
  }
  // Must come before unpacking, so that a mismatching archive puts nothing in the runtime folder.
  VORLA_TRY(verify_archive(archive, layout.archive));

  VORLA_TRY(create_folder(layout.runtime_folder));
  if (auto unpacked = unpack_flat(layout.archive, layout.runtime_folder); !unpacked)
    return std::unexpected(model_write_error(unpacked.error().display()));
  // The archive goes before the check for the executable, so it is not kept when the server turns
  // out to be missing. A failed removal does not fail the install.
  std::error_code error;
  std::filesystem::remove(layout.archive, error);

  if (!std::filesystem::exists(layout.executable, error)) {
    return std::unexpected(
        model_write_error(std::string(LLAMA_SERVER_NAME) + " manglet i arkivet"));
  }
  models_log->info("installed llama.cpp {} in {}", LLAMA_RELEASE, layout.runtime_folder.string());
  return layout.executable;
}

}  // namespace vorla
