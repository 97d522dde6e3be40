#include "core/update/manifest_fetch.h"

#include <variant>

#include "core/models/download.h"
#include "core/models/download_url.h"

namespace vorla {
namespace {

// A manifest lists a few platforms; anything near this size is not one.
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;

std::unexpected<UpdateError> configuration_fault(std::string why) {
  return std::unexpected(UpdateError::configuration(Error(std::move(why))));
}

// Whose fault a failed fetch is: an answer refused or a redirect away from https is the
// configuration's; a connection that fails, stalls or breaks off is not. The download's
// own failure is a text for the user, so the one around it is too.
UpdateError classify(const DownloadError& failure) {
  if (const auto* status = std::get_if<DownloadError::BadStatus>(&failure.reason))
    return UpdateError::configuration(
        Error("the update endpoint answered " + std::to_string(status->code)));
  if (const auto* insecure = std::get_if<DownloadError::InsecureUrl>(&failure.reason))
    return UpdateError::configuration(Error(
        "the update endpoint redirected to an address that is not https: " + insecure->scheme));
  return UpdateError::other(
      Error("Kunne ikke hente opplysningene om oppdateringer", Error::carrying(failure)));
}

}  // namespace

UpdateResult<std::string> fetch_update_manifest(const std::string& endpoint,
                                                const DownloadSettings& settings) {
  if (endpoint.empty())
    return configuration_fault("no update endpoint is configured");
  if (const auto parts = parse_url(endpoint); !parts || parts->scheme != "https")
    return configuration_fault("the update endpoint is not a secure (https) address");
  auto text = download_text(endpoint, kMaxManifestBytes, "latest.json", settings);
  if (!text)
    return std::unexpected(classify(text.error()));
  return std::move(*text);
}

}  // namespace vorla
