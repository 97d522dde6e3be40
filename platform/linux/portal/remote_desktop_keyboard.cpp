/*
 * Types Ctrl+V into the focused application by sending key events over D-Bus to the desktop
 * portal. Connecting only opens the bus and reads the interface version; the first paste creates a
 * session, subscribes to its end, selects the keyboard and starts it, in that order. Later pastes
 * reuse session_ until a Closed signal, handled while the bus is dispatched, marks it as ended. A
 * refusal to start is kept in refusal_ and stops later attempts of the same object, whereas a
 * timeout is not kept, so the next paste tries again. The private steps rely on the caller holding
 * mutex_.
 */
#include "platform/linux/portal/remote_desktop_keyboard.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string_view>

#include "core/util/atomic_file.h"
#include "core/util/file_descriptor.h"
#include "core/util/log.h"
#include "platform/linux/portal/dbus_message.h"
#include "platform/linux/portal/portal_request.h"

namespace vorla {
namespace {

constinit TargetLogger paste_log{"vorla_platform::linux::paste"};

constexpr char REMOTE_DESKTOP_INTERFACE[] = "org.freedesktop.portal.RemoteDesktop";
// Closed is a signal of the session object, so it is matched on this interface and on the
// session's own path.
constexpr char SESSION_INTERFACE[] = "org.freedesktop.portal.Session";

// A bit in a mask, not an index: it is sent as the types of SelectDevices and tested with & in the
// devices that Start grants.
constexpr std::uint32_t KEYBOARD_DEVICE = 1;
// Until the user revokes it, so that no later run of the program asks again.
constexpr std::uint32_t PERSIST_UNTIL_REVOKED = 2;
// The version that added persist_mode and restore_token.
constexpr std::uint32_t PERSISTENCE_VERSION = 2;

// X11 keysyms name a symbol and not a physical key, so no keycode of the user's layout has to be
// known. 0x76 is the lowercase v.
constexpr std::int32_t KEYSYM_CONTROL_L = 0xffe3;
constexpr std::int32_t KEYSYM_V = 0x76;

// A restore token is a short identifier; anything longer is not one.
constexpr std::size_t TOKEN_LIMIT = 1024;

Result<void> append_entry(sd_bus_message* call, const char* key, std::uint32_t value) {
  return check_bus(sd_bus_message_append(call, "{sv}", key, "u", value), "could not add an option");
}

Result<void> append_entry(sd_bus_message* call, const char* key, const std::string& value) {
  return check_bus(sd_bus_message_append(call, "{sv}", key, "s", value.c_str()),
                   "could not add an option");
}

// Starts the a{sv} array of options. The append_entry calls belong between this and
// close_container, and a message whose array is still open cannot be sent.
Result<void> open_vardict(sd_bus_message* call) {
  return check_bus(sd_bus_message_open_container(call, SD_BUS_TYPE_ARRAY, "{sv}"),
                   "could not add the options");
}

Result<void> close_container(sd_bus_message* call) {
  return check_bus(sd_bus_message_close_container(call), "could not add the options");
}

// write_file_atomically keeps the mode of the file it replaces, so the file is made
// private before the token goes in: no copy of it is ever readable by others.
Result<void> write_private_file(const std::filesystem::path& path, std::string_view contents) {
  // The mode given to open counts only for a new file, so fchmod tightens one that exists: 0644
  // becomes 0600 here. Without O_TRUNC the old token stays in place until the new one replaces it,
  // and O_NOFOLLOW makes a symbolic link at the path an error.
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file || ::fchmod(file.get(), 0600) != 0)
    return fail("could not make " + path.string() + " private", os_error(errno));
  file.close();
  return write_file_atomically(path, contents);
}

}  // namespace

// The version read here is kept in the object, because select_devices decides by it whether
// persistence options may be sent.
Result<std::unique_ptr<RemoteDesktopKeyboard>> RemoteDesktopKeyboard::connect(Options options) {
  auto bus = DbusConnection::open(options.bus_address, {}, options.answer_timeout);
  if (!bus)
    return fail("no session bus", std::move(bus.error()));
  auto version = portal_interface_version(*bus, REMOTE_DESKTOP_INTERFACE, options.answer_timeout);
  if (!version)
    return fail("the desktop portal offers no remote desktop", std::move(version.error()));
  paste_log->debug("the desktop portal offers remote desktop (version {})", *version);
  return std::unique_ptr<RemoteDesktopKeyboard>(
      new RemoteDesktopKeyboard(std::move(*bus), std::move(options), *version));
}

RemoteDesktopKeyboard::~RemoteDesktopKeyboard() {
  const std::lock_guard lock(mutex_);
  close_portal_session(bus_, session_);
}

Result<void> RemoteDesktopKeyboard::type_paste_shortcut() {
  const std::lock_guard lock(mutex_);
  // notify_keysym sends session_, so a started session has to exist before the first key.
  VORLA_TRY(ensure_session());
  // Pressed in order and released in reverse. A key once pressed is released even when a
  // later one fails, so that Ctrl is not left held down.
  constexpr std::int32_t keys[] = {KEYSYM_CONTROL_L, KEYSYM_V};
  std::optional<Error> failure;
  std::size_t pressed = 0;
  for (const std::int32_t key : keys) {
    if (auto sent = notify_keysym(key, true); !sent) {
      failure = std::move(sent.error());
      break;
    }
    ++pressed;
  }
  // pressed counts the keys that went down. If V fails, it is 1 and only Ctrl is released; if Ctrl
  // fails, it is 0 and nothing is. An error during release is reported only when no earlier one
  // was.
  while (pressed > 0) {
    auto sent = notify_keysym(keys[--pressed], false);
    if (!sent && !failure)
      failure = std::move(sent.error());
  }
  if (failure)
    return fail("could not type Ctrl+V through the remote desktop portal", std::move(*failure));
  return {};
}

Result<void> RemoteDesktopKeyboard::ensure_session() {
  // Nothing resets refusal_, so a refusal lasts as long as the object; asking again takes a new
  // one.
  if (refusal_)
    return fail("the keyboard was refused before and is not asked for again", *refusal_);
  // A Closed signal that came since the last paste is still queued.
  VORLA_TRY(bus_.dispatch());
  if (!session_.empty() && session_closed_) {
    paste_log->info("the desktop ended the remote desktop session; starting a new one");
    // Only local state is dropped, since the desktop has ended that session already. An empty
    // session_ is what leads on to a new start below.
    session_.clear();
    closed_match_.reset();
  }
  if (!session_.empty())
    return {};

  auto session = create_portal_session(bus_, REMOTE_DESKTOP_INTERFACE, options_.answer_timeout);
  if (!session)
    return fail("could not create a remote desktop session", std::move(session.error()));
  // The subscription comes first, so that an end during the dialog is not missed, and the device
  // must be selected before Start. session_ stays empty until all three have succeeded.
  auto started = [&]() -> Result<void> {
    VORLA_TRY(watch_closed(*session));
    VORLA_TRY(select_devices(*session));
    return start(*session);
  }();
  if (!started) {
    // The session already exists on the portal's side, but session_ does not hold it, so the
    // destructor would not close it. It has to be closed here.
    closed_match_.reset();
    close_portal_session(bus_, *session);
    return started;
  }
  session_ = std::move(*session);
  paste_log->info("the paste shortcut is typed through the desktop portal's remote desktop");
  return {};
}

Result<void> RemoteDesktopKeyboard::watch_closed(const std::string& session) {
  // May still be true from the session before; left so, it would make the next paste discard the
  // new session.
  session_closed_ = false;
  sd_bus_slot* raw = nullptr;
  VORLA_TRY(
      check_bus(sd_bus_match_signal(
                    bus_.get(), &raw, PORTAL_SERVICE, session.c_str(), SESSION_INTERFACE, "Closed",
                    [](sd_bus_message*, void* self, sd_bus_error*) {
                      // Runs while bus_ is dispatched and only sets the flag. ensure_session does
                      // the cleanup later, so the match is not released from inside its own
                      // callback.
                      static_cast<RemoteDesktopKeyboard*>(self)->session_closed_ = true;
                      return 0;
                    },
                    this),
                "could not subscribe to the session's end"));
  // closed_match_ now owns the subscription, and resetting it ends the subscription.
  closed_match_.reset(raw);
  return {};
}

Result<void> RemoteDesktopKeyboard::select_devices(const std::string& session) {
  auto call = VORLA_TRY(
      bus_.method_call(PORTAL_SERVICE, PORTAL_PATH, REMOTE_DESKTOP_INTERFACE, "SelectDevices"));
  // The same token goes into the options and to call_portal, because the portal builds the path of
  // the request object, where the response arrives, from it.
  const std::string token = portal_token();
  VORLA_TRY(check_bus(sd_bus_message_append(call.get(), "o", session.c_str()),
                      "could not make the SelectDevices call"));
  VORLA_TRY(open_vardict(call.get()));
  VORLA_TRY(append_entry(call.get(), "handle_token", token));
  VORLA_TRY(append_entry(call.get(), "types", KEYBOARD_DEVICE));
  // A portal before version 2 keeps no session for a later run.
  if (version_ >= PERSISTENCE_VERSION) {
    VORLA_TRY(append_entry(call.get(), "persist_mode", PERSIST_UNTIL_REVOKED));
    // Read from the file at each start, so a session restarted within one run offers the token
    // that the last start saved.
    if (auto restore = saved_token())
      VORLA_TRY(append_entry(call.get(), "restore_token", *restore));
  }
  VORLA_TRY(close_container(call.get()));

  auto response = call_portal(bus_, call.get(), token, options_.answer_timeout);
  if (!response)
    return fail("could not select the keyboard", std::move(response.error()));
  // Unlike a refusal in start, this one is not stored in refusal_, so the next paste asks again.
  if (!response->succeeded())
    return fail("the desktop did not select the keyboard", response->refusal());
  return {};
}

Result<void> RemoteDesktopKeyboard::start(const std::string& session) {
  auto call =
      VORLA_TRY(bus_.method_call(PORTAL_SERVICE, PORTAL_PATH, REMOTE_DESKTOP_INTERFACE, "Start"));
  const std::string token = portal_token();
  VORLA_TRY(check_bus(sd_bus_message_append(call.get(), "os", session.c_str(), ""),
                      "could not make the Start call"));
  VORLA_TRY(open_vardict(call.get()));
  VORLA_TRY(append_entry(call.get(), "handle_token", token));
  VORLA_TRY(close_container(call.get()));

  paste_log->info("asking the desktop for a keyboard to type the paste shortcut with");
  auto response = call_portal(bus_, call.get(), token, options_.start_timeout);
  if (!response)
    return fail("could not start the remote desktop session", std::move(response.error()));
  if (!response->succeeded()) {
    // Only an answer counts as a refusal. The failed call above returns without setting refusal_,
    // so a dialog left unanswered can be shown again.
    refusal_ = Error("the desktop refused the keyboard", response->refusal());
    paste_log->warn("{}; the paste shortcut will not be typed through the portal",
                    refusal_->display());
    return std::unexpected(*refusal_);
  }

  // Borrowed from response, which has to stay alive while the results are read.
  sd_bus_message* results = response->results.get();
  std::uint32_t devices = 0;
  std::optional<std::string> restore;
  VORLA_TRY(read_vardict(results, [&](std::string_view key) -> Result<bool> {
    if (key == "devices") {
      VORLA_TRY(check_bus(sd_bus_message_read(results, "v", "u", &devices),
                          "the granted devices are not a number"));
      return true;
    }
    if (key == "restore_token") {
      restore = VORLA_TRY(read_text_variant(results));
      return true;
    }
    return false;
  }));
  // devices is a mask and stays 0 when the answer has no such entry. 3 & 1 is 1 and passes; 2 & 1
  // is 0 and counts as a refusal, although Start itself succeeded.
  if ((devices & KEYBOARD_DEVICE) == 0) {
    refusal_ = Error("the desktop granted no keyboard (devices " + std::to_string(devices) + ")");
    paste_log->warn("{}; the paste shortcut will not be typed through the portal",
                    refusal_->display());
    return std::unexpected(*refusal_);
  }
  // Saved only once the keyboard is granted. Without a token in the answer, the file stays as it
  // was.
  if (restore)
    save_token(*restore);
  return {};
}

Result<void> RemoteDesktopKeyboard::notify_keysym(std::int32_t keysym, bool pressed) {
  auto call = VORLA_TRY(bus_.method_call(PORTAL_SERVICE, PORTAL_PATH, REMOTE_DESKTOP_INTERFACE,
                                         "NotifyKeyboardKeysym"));
  // The 0 is the entry count of an empty options array. pressed is sent as 1 for down and 0 for
  // up.
  VORLA_TRY(check_bus(sd_bus_message_append(call.get(), "oa{sv}iu", session_.c_str(), 0, keysym,
                                            std::uint32_t{pressed}),
                      "could not make the NotifyKeyboardKeysym call"));
  VORLA_TRY(bus_.call(call.get(), options_.answer_timeout));
  return {};
}

std::optional<std::string> RemoteDesktopKeyboard::saved_token() const {
  if (options_.token_file.empty())
    return std::nullopt;
  std::ifstream in(options_.token_file);
  std::string token;
  // getline drops the newline that save_token adds. A missing file, an empty first line or one
  // over 1024 bytes counts as no token, and select_devices then leaves restore_token out.
  if (!in || !std::getline(in, token) || token.empty() || token.size() > TOKEN_LIMIT)
    return std::nullopt;
  return token;
}

void RemoteDesktopKeyboard::save_token(const std::string& token) const {
  if (options_.token_file.empty())
    return;
  // The session holds all the same; only the next run asks the user again.
  if (auto saved = write_private_file(options_.token_file, token + "\n"); !saved)
    paste_log->warn("could not keep the remote desktop restore token: {}", saved.error().display());
}

}  // namespace vorla
