/*
 * Downloads the update manifest as text and tells faults of the configuration from other failures.
 * The endpoint is checked before any request is made, so an empty or non-https one is refused
 * without touching the network. What fails later goes through blame_download_failure, which turns
 * the download's error into an UpdateError.
 */
#include "core/update/manifest_fetch.h"

#include "core/net/download.h"
#include "core/net/download_url.h"
#include "core/update/download_blame.h"

namespace vorla {
namespace {

// A manifest lists a few platforms; anything near this size is not one.
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;

std::unexpected<UpdateError> configuration_fault(std::string why) {
  return std::unexpected(UpdateError::configuration(Error(std::move(why))));
}

}  // namespace

UpdateResult<std::string> fetch_update_manifest(const std::string& endpoint,
                                                const DownloadSettings& settings) {
  if (endpoint.empty())
    return configuration_fault("no update endpoint is configured");
  if (const auto parts = parse_url(endpoint); !parts || parts->scheme != "https")
    return configuration_fault("the update endpoint is not a secure (https) address");
  // "latest.json" is the name that messages give the file, whatever the endpoint's path: a 404 for
  // /missing.json is still reported for latest.json.
  auto text = download_text(endpoint, kMaxManifestBytes, "latest.json", settings);
  if (!text) {
    return std::unexpected(blame_download_failure(
        text.error(), "Kunne ikke hente opplysningene om oppdateringer", BlamedAnswers::All));
  }
  return std::move(*text);
}

}  // namespace vorla
