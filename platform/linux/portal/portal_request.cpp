/*
 * Makes calls to the desktop portal, whose real answer comes later as a Response signal on a
 * Request object. The path of that object is computed from the caller's bus name and a token sent
 * with the call, so the signal can be subscribed to before the call goes out. The waiting caller
 * dispatches the bus itself, and the callbacks run inside that loop and record one outcome.
 * Creating a session builds on this, while reading an interface version is a plain property call
 * without a Request.
 */
#include "platform/linux/portal/portal_request.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "core/util/log.h"
#include "platform/linux/portal/dbus_message.h"

namespace vorla {
namespace {

constinit TargetLogger portal_log{"vorla_platform::linux::portal"};

constexpr char REQUEST_INTERFACE[] = "org.freedesktop.portal.Request";
constexpr char SESSION_INTERFACE[] = "org.freedesktop.portal.Session";
constexpr char PROPERTIES_INTERFACE[] = "org.freedesktop.DBus.Properties";

std::uint64_t to_usec(std::chrono::milliseconds duration) {
  // Clamped before the cast, as a negative duration would wrap to a huge unsigned number. 500 ms
  // gives 500000.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(duration.count(), 0)) * 1000;
}

// One portal call in flight: the match on its Response, its pending method reply, and how
// it ended. Its callbacks run on the bus's thread while the caller dispatches.
class PendingRequest {
 public:
  PendingRequest(DbusConnection& bus, std::string predicted_path)
      : bus_(bus), path_(std::move(predicted_path)) {}
  // sd-bus holds the object's address as callback data, so it must stay where it is; deleting the
  // copies rules out moves too.
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  Result<void> subscribe() { return match_response(predicted_match_); }
  Result<void> send(sd_bus_message* call, std::chrono::milliseconds timeout);
  bool ended() const { return outcome_.has_value(); }
  // Only after ended(), and only once: it reads the optional unchecked and moves the outcome out.
  Result<PortalResponse> take() { return std::move(*outcome_); }
  // Best-effort: ends the request at the portal, which takes down any dialog it shows.
  void close();

 private:
  Result<void> match_response(BusSlot& slot);
  // The first outcome stands. A later error, or a second Response seen through the other match,
  // cannot replace it.
  void end(Result<PortalResponse> outcome) {
    if (!outcome_)
      outcome_ = std::move(outcome);
  }
  static int on_reply(sd_bus_message* reply, void* userdata, sd_bus_error*);
  static int on_response(sd_bus_message* response, void* userdata, sd_bus_error*);

  DbusConnection& bus_;
  std::string path_;
  std::optional<Result<PortalResponse>> outcome_;
  // The slots come after the fields their callbacks use, so they are destroyed first.
  BusSlot predicted_match_;
  BusSlot returned_match_;
  BusSlot reply_;
};

Result<void> PendingRequest::match_response(BusSlot& slot) {
  sd_bus_slot* raw = nullptr;
  // This variant waits for the bus to confirm the match, so the subscription is in place when it
  // returns.
  const int result = sd_bus_match_signal(bus_.get(), &raw, PORTAL_SERVICE, path_.c_str(),
                                         REQUEST_INTERFACE, "Response", on_response, this);
  if (result < 0)
    return fail("could not subscribe to the portal's response", os_error(-result));
  slot.reset(raw);
  return {};
}

Result<void> PendingRequest::send(sd_bus_message* call, std::chrono::milliseconds timeout) {
  sd_bus_slot* raw = nullptr;
  // The timeout here covers only the method reply, which merely names the Request. If none comes,
  // sd-bus hands on_reply an error message instead.
  const int result = sd_bus_call_async(bus_.get(), &raw, call, on_reply, this, to_usec(timeout));
  if (result < 0)
    return fail("could not call the portal", os_error(-result));
  reply_.reset(raw);
  return {};
}

void PendingRequest::close() {
  if (bus_.lost())
    return;
  // path_ is the portal's own choice if on_reply has replaced it, so the Close goes to the real
  // Request.
  auto call = bus_.method_call(PORTAL_SERVICE, path_.c_str(), REQUEST_INTERFACE, "Close");
  // Flushed at once, because the caller gives up after this and may not dispatch again.
  if (call && bus_.send_without_reply(call->get()))
    bus_.flush();
}

int PendingRequest::on_reply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto& request = *static_cast<PendingRequest*>(userdata);
  if (request.ended())
    return 1;  // the Response came first
  if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
    request.end(fail("the portal refused the call", bus_error(*error)));
    return 1;
  }
  auto handle = read_text(reply);
  if (!handle) {
    request.end(fail("the portal's reply named no request", std::move(handle.error())));
    return 1;
  }
  // Portals before 0.9 choose the path themselves; their Response comes after the reply.
  if (*handle != request.path_) {
    portal_log->debug("the portal chose the request path {} over {}", *handle, request.path_);
    // Set before subscribing, since match_response reads path_. The new match gets its own slot,
    // as the predicted one is still held.
    request.path_ = std::move(*handle);
    if (auto matched = request.match_response(request.returned_match_); !matched)
      request.end(std::unexpected(std::move(matched.error())));
  }
  return 1;
}

int PendingRequest::on_response(sd_bus_message* response, void* userdata, sd_bus_error*) {
  auto& request = *static_cast<PendingRequest*>(userdata);
  std::uint32_t code = 0;
  // Moves the read position past the code, so the message is left at its results for whoever takes
  // the response.
  const int result = sd_bus_message_read_basic(response, SD_BUS_TYPE_UINT32, &code);
  if (result < 0)
    request.end(fail("the portal's response had no code", os_error(-result)));
  else
    request.end(PortalResponse{code, BusMessage(sd_bus_message_ref(response))});
  // Zero lets sd-bus pass the signal on to other handlers.
  return 0;
}

}  // namespace

// Meant for a response that did not succeed: code 2 gives "the desktop ended the request (response
// 2)".
Error PortalResponse::refusal() const {
  if (code == 1)
    return Error("the user cancelled");
  return Error("the desktop ended the request (response " + std::to_string(code) + ")");
}

std::string portal_token() {
  static std::atomic<unsigned> counter = 0;
  // Process 1234 gets "vorla_1234_1" first. The atomic counter keeps tokens distinct across
  // threads.
  return "vorla_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

std::string predicted_request_path(std::string_view unique_name, std::string_view token) {
  std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
  std::ranges::replace(sender, '.', '_');
  // ":1.42" with token "vorla_1234_1" gives
  // "/org/freedesktop/portal/desktop/request/1_42/vorla_1234_1".
  return std::string(PORTAL_PATH) + "/request/" + sender + "/" + std::string(token);
}

Result<PortalResponse> call_portal(DbusConnection& bus, sd_bus_message* call,
                                   std::string_view token, std::chrono::milliseconds timeout) {
  // Fixed before subscribing, so that all the steps share one time limit.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  PendingRequest request(bus, predicted_request_path(bus.unique_name(), token));
  // Subscribed before the call, so that a Response sent at once is not missed.
  VORLA_TRY(request.subscribe());
  VORLA_TRY(request.send(call, timeout));
  if (auto waited = bus.dispatch_until([&] { return request.ended(); }, deadline); !waited) {
    request.close();
    return fail("the portal request ended without a response", std::move(waited.error()));
  }
  // The outcome may itself be an error, such as a refused call, and is passed on as it is.
  return request.take();
}

Result<std::uint32_t> portal_interface_version(DbusConnection& bus, const char* interface,
                                               std::chrono::milliseconds timeout) {
  auto call = VORLA_TRY(bus.method_call(PORTAL_SERVICE, PORTAL_PATH, PROPERTIES_INTERFACE, "Get"));
  VORLA_TRY(check_bus(sd_bus_message_append(call.get(), "ss", interface, "version"),
                      "could not ask for the version"));
  auto reply = VORLA_TRY(bus.call(call.get(), timeout));
  std::uint32_t version = 0;
  // The value comes wrapped in a variant; one of another type than uint32 is an error.
  VORLA_TRY(check_bus(sd_bus_message_read(reply.get(), "v", "u", &version),
                      "the version is not a number"));
  return version;
}

Result<std::string> create_portal_session(DbusConnection& bus, const char* interface,
                                          std::chrono::milliseconds timeout) {
  auto call = VORLA_TRY(bus.method_call(PORTAL_SERVICE, PORTAL_PATH, interface, "CreateSession"));
  const std::string token = portal_token();
  // A second token, since one names the Request and the other the session.
  const std::string session_token = portal_token();
  VORLA_TRY(
      check_bus(sd_bus_message_append(call.get(), "a{sv}", 2, "handle_token", "s", token.c_str(),
                                      "session_handle_token", "s", session_token.c_str()),
                "could not make the CreateSession call"));
  auto response = VORLA_TRY(call_portal(bus, call.get(), token, timeout));
  if (!response.succeeded())
    return std::unexpected(response.refusal());
  std::optional<std::string> session;
  VORLA_TRY(read_vardict(response.results.get(), [&](std::string_view key) -> Result<bool> {
    if (key != "session_handle")
      return false;
    session = VORLA_TRY(read_text_variant(response.results.get()));
    return true;
  }));
  // An empty handle counts as none; close_portal_session would skip it.
  if (!session || session->empty())
    return fail("the portal named no session");
  return std::move(*session);
}

// The handle is itself the object path that Close is called on.
void close_portal_session(DbusConnection& bus, const std::string& session) {
  if (session.empty() || bus.lost())
    return;
  auto call = bus.method_call(PORTAL_SERVICE, session.c_str(), SESSION_INTERFACE, "Close");
  if (!call || !bus.send_without_reply(call->get()))
    return;
  bus.flush();
}

}  // namespace vorla
