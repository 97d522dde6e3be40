#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/util/error.h"
#include "platform/linux/portal/dbus_connection.h"

namespace vorla {

inline constexpr char PORTAL_SERVICE[] = "org.freedesktop.portal.Desktop";
inline constexpr char PORTAL_PATH[] = "/org/freedesktop/portal/desktop";

// How a portal request ended, from its Response signal.
struct PortalResponse {
  // 0: carried out; 1: the user cancelled; 2 (or anything else): ended some other way.
  std::uint32_t code = 0;
  // The Response, read up to its results (a{sv}).
  BusMessage results;

  bool succeeded() const { return code == 0; }
  bool cancelled() const { return code == 1; }
  // Why the request did not succeed, in English.
  Error refusal() const;
};

// A token for the handle_token and session_handle_token options: unique in this process,
// and a valid object path element.
std::string portal_token();

// The path the portal gives the Request object of the call with handle_token `token` by
// the caller `unique_name`: .../request/SENDER/TOKEN, SENDER being the name without its
// ':' and with '_' for '.'.
std::string predicted_request_path(std::string_view unique_name, std::string_view token);

// Calls a portal method that answers through an org.freedesktop.portal.Request, `call`
// carrying the handle_token `token`, and waits up to `timeout` for the Response while
// dispatching the bus's other messages. Fails when the call itself fails, the time runs
// out, the bus goes or a stop is requested; the request is then closed.
Result<PortalResponse> call_portal(DbusConnection& bus, sd_bus_message* call,
                                   std::string_view token, std::chrono::milliseconds timeout);

// The version property of the portal's `interface`. Fails at once when the bus has no
// portal, or the portal no such interface.
Result<std::uint32_t> portal_interface_version(DbusConnection& bus, const char* interface,
                                               std::chrono::milliseconds timeout);

// Calls CreateSession of the portal's `interface`, which takes only the handle tokens, and
// gives the new session's handle. Fails too when the portal refuses.
Result<std::string> create_portal_session(DbusConnection& bus, const char* interface,
                                          std::chrono::milliseconds timeout);

// Best-effort: ends `session` at the portal without waiting. Nothing when it is empty.
void close_portal_session(DbusConnection& bus, const std::string& session);

}  // namespace vorla
