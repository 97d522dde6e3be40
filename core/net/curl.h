#pragma once

#include <curl/curl.h>

#include <memory>

#include "core/util/error.h"

namespace vorla {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// A fresh easy handle, after libcurl's one-time global set-up. Signals stay untouched
// (CURLOPT_NOSIGNAL), since handles are used from worker threads.
Result<CurlEasy> make_curl_easy();

// Appends one header line to `list`; false when libcurl runs out of memory.
bool append_header(CurlList& list, const char* header);

}  // namespace vorla
