/*
 * Creates libcurl handles and grows header lists, keeping both under owning pointers.
 */
#include "core/net/curl.h"

#include <mutex>

namespace vorla {

Result<CurlEasy> make_curl_easy() {
  static std::once_flag initialised;
  static CURLcode init_result = CURLE_OK;
  std::call_once(initialised, [] { init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_result != CURLE_OK) {
    return fail("cannot initialise libcurl", Error(curl_easy_strerror(init_result)));
  }
  CurlEasy handle(curl_easy_init());
  if (!handle)
    return fail("cannot create an HTTP client");
  curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
  return handle;
}

bool append_header(CurlList& list, const char* header) {
  curl_slist* extended = curl_slist_append(list.get(), header);
  if (!extended)
    return false;
  // Appending to a non-empty list returns the same head, so reset without release would free the
  // list just extended. On failure the old list stays owned.
  list.release();
  list.reset(extended);
  return true;
}

}  // namespace vorla
