/*
 * Parses a URL with libcurl and decides from its scheme and host whether a download may start.
 * check_download_url calls parse_url, which gives back the two parts or libcurl's reason for
 * refusing the text. It then tests them: https passes with any host, http only when
 * is_loopback_host accepts the host.
 */
#include "core/net/download_url.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace vorla {
namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// One part of `url`, lower-cased as libcurl gives schemes; empty when it has none.
std::string part_of(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK)
    return {};
  // libcurl allocated the text; this owner frees it with curl_free once the return value has been
  // copied.
  const CurlText text(raw);
  return text.get();
}

bool is_loopback_host(std::string host) {
  std::ranges::transform(host, host.begin(), [](unsigned char c) { return std::tolower(c); });
  // libcurl keeps the brackets around an IPv6 host.
  if (host == "localhost" || host == "[::1]")
    return true;
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

Result<UrlParts> parse_url(const std::string& url) {
  const std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
  if (!parsed)
    return fail("out of memory");
  if (const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
      code != CURLUE_OK)
    return fail(curl_url_strerror(code));
  return UrlParts{part_of(parsed.get(), CURLUPART_SCHEME), part_of(parsed.get(), CURLUPART_HOST)};
}

DownloadResult<void> check_download_url(const std::string& url) {
  const auto parts = parse_url(url);
  if (!parts)
    return std::unexpected(DownloadError::Network{parts.error().display()});
  if (parts->scheme == "https" || (parts->scheme == "http" && is_loopback_host(parts->host)))
    return {};
  return std::unexpected(DownloadError::InsecureUrl{parts->scheme});
}

}  // namespace vorla
