/*
 * Performs one HTTP exchange through a libcurl handle made for that call. Problems during the
 * transfer go into the returned exchange next to whatever status and body had arrived, so callers
 * must check `failure` as well as `status`.
 */
#include "engine/llama/loopback_http.h"

#include "core/net/curl.h"

namespace vorla {
namespace {

// libcurl aborts the transfer when the returned count differs from the bytes it passed in.
std::size_t append_to_string(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

Result<HttpExchange> exchange_http(const HttpRequest& request) {
  const auto handle = VORLA_TRY(make_curl_easy());
  CURL* curl = handle.get();

  CurlList headers;
  if (request.json) {
    // "Expect:" keeps libcurl from holding larger bodies back for a "100 Continue".
    if (!append_header(headers, "Content-Type: application/json") ||
        !append_header(headers, "Expect:")) {
      return fail("out of memory while building an HTTP request");
    }
    // libcurl does not copy these bytes, so the caller's JSON must live until the transfer ends.
    // The explicit size is needed because a string_view need not end in a null byte.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.json->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.json->size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  }

  HttpExchange exchange;
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &append_to_string);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange.body);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode result = curl_easy_perform(curl);
  // Read even after a failure: a timeout midway through the body still leaves the status that
  // arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.status);
  if (result != CURLE_OK)
    exchange.failure = Error(error_text[0] != '\0' ? error_text : curl_easy_strerror(result));
  return exchange;
}

}  // namespace vorla
