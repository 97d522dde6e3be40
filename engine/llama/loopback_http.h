#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// One plain-HTTP request to a server on this machine. Proxies are never used, so nothing
// sent here can leave the machine.
struct HttpRequest {
  std::string url;
  std::chrono::milliseconds timeout;     // for the whole exchange
  std::optional<std::string_view> json;  // POSTed as application/json when set; GET otherwise
};

// What came back, as far as it came.
struct HttpExchange {
  long status = 0;               // 0 when no answer head arrived
  std::string body;              // what arrived of the body
  std::optional<Error> failure;  // why the exchange stopped short, if it did
};

// Builds a client for this one request and performs it. Fails only when the client cannot
// be built; everything that goes wrong on the wire is described in the exchange.
Result<HttpExchange> exchange_http(const HttpRequest& request);

}  // namespace vorla
