#include "core/update/manifest_fetch.h"

#include "core/models/hosts.h"
#include "core/util/curl.h"

namespace vorla {
namespace {

// A manifest lists a few platforms; anything near this size is not one.
constexpr std::size_t kMaxManifestBytes = 1 << 20;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kTimeoutSeconds = 60;

struct Body {
  std::string text;
  bool too_big = false;
};

std::size_t append_body(char* data, std::size_t, std::size_t length, void* target) {
  auto& body = *static_cast<Body*>(target);
  if (body.text.size() + length > kMaxManifestBytes) {
    body.too_big = true;
    return 0;
  }
  body.text.append(data, length);
  return length;
}

std::unexpected<UpdateError> configuration_fault(std::string why) {
  return std::unexpected(UpdateError::configuration(Error(std::move(why))));
}

}  // namespace

UpdateResult<std::string> fetch_update_manifest(const std::string& endpoint) {
  if (endpoint.empty())
    return configuration_fault("no update endpoint is configured");
  auto handle = make_curl_easy();
  if (!handle)
    return std::unexpected(UpdateError::other(handle.error()));
  CURL* h = handle->get();
  char error_text[CURL_ERROR_SIZE] = {};
  Body body;
  curl_easy_setopt(h, CURLOPT_URL, endpoint.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, kTimeoutSeconds);
  if (const auto ca_bundle = extra_ca_bundle())
    curl_easy_setopt(h, CURLOPT_CAINFO, ca_bundle->c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

  const CURLcode code = curl_easy_perform(h);
  const std::string description = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
  if (body.too_big)
    return configuration_fault("the update manifest is bigger than 1 MiB");
  if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT)
    return configuration_fault("the update endpoint is not a secure (https) address: " +
                               description);
  if (code != CURLE_OK)
    return std::unexpected(
        UpdateError::other(Error("could not fetch the update manifest", Error(description))));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299)
    return configuration_fault("the update endpoint answered " + std::to_string(status));
  return std::move(body.text);
}

}  // namespace vorla
