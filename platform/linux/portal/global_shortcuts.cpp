/*
 * Takes the dictation hotkey from the desktop portal instead of watching the keyboard.
 * start_portal_listener starts a thread and blocks until serve reports whether the shortcut is
 * bound. That thread then owns the bus connection and the session, turns the portal's signals into
 * Pressed and Released events on a channel, and proposes a new trigger when the shared hotkey
 * changes. The SharedHotkey cell links both sides: the listener holds it, while this thread reads
 * the hotkey from it and writes back the trigger the desktop assigned. Other threads reach the bus
 * thread only through its wakeup.
 */
#include "platform/linux/portal/global_shortcuts.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/util/channel.h"
#include "core/util/log.h"
#include "core/util/thread.h"
#include "platform/linux/portal/dbus_connection.h"
#include "platform/linux/portal/dbus_message.h"
#include "platform/linux/portal/portal_request.h"
#include "platform/linux/portal/portal_trigger.h"

namespace vorla {
namespace {

constinit TargetLogger hotkey_log{"vorla_platform::linux::hotkey"};

constexpr char SHORTCUTS_INTERFACE[] = "org.freedesktop.portal.GlobalShortcuts";
// Names the shortcut in the bind call and picks it out of every reply and signal, so all of these
// must use the same id.
constexpr char SHORTCUT_ID[] = "dictate";
constexpr char SHORTCUT_DESCRIPTION[] = "Diktering";

// What the desktop says triggers the shortcut `id`, from a list of shortcuts a(sa{sv});
// nothing when the list lacks the shortcut or gives it no description.
Result<std::optional<std::string>> read_trigger_description(sd_bus_message* message,
                                                            std::string_view id) {
  VORLA_TRY(check_bus(sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "(sa{sv})"),
                      "expected a list of shortcuts"));
  std::optional<std::string> found;
  for (;;) {
    const int entered = sd_bus_message_enter_container(message, SD_BUS_TYPE_STRUCT, "sa{sv}");
    VORLA_TRY(check_bus(entered, "could not read a shortcut"));
    // Zero means the end of the list.
    if (entered == 0)
      break;
    const char* shortcut = nullptr;
    VORLA_TRY(check_bus(sd_bus_message_read_basic(message, SD_BUS_TYPE_STRING, &shortcut),
                        "could not read a shortcut's id"));
    const bool ours = id == shortcut;
    // Shortcuts other than ours are walked too, with each value skipped, since the struct can be
    // left only once it has been read to its end.
    VORLA_TRY(read_vardict(message, [&](std::string_view key) -> Result<bool> {
      if (!ours || key != "trigger_description")
        return false;
      auto description = VORLA_TRY(read_text_variant(message));
      // An empty description counts as none, so callers see either a text worth showing or
      // nothing.
      if (!description.empty())
        found = std::move(description);
      return true;
    }));
    VORLA_TRY(check_bus(sd_bus_message_exit_container(message), "could not leave a shortcut"));
  }
  VORLA_TRY(check_bus(sd_bus_message_exit_container(message), "could not leave the shortcuts"));
  return found;
}

// One GlobalShortcuts session with our one shortcut, served on the bus's thread.
class PortalShortcuts {
 public:
  PortalShortcuts(DbusConnection& bus, Sender<HotkeyEvent> events,
                  std::shared_ptr<SharedHotkey> hotkey, PortalShortcutsOptions options)
      : bus_(bus),
        events_(std::move(events)),
        hotkey_(std::move(hotkey)),
        options_(std::move(options)) {}
  // The signal matches hold `this`, so the object must stay at its address.
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;
  ~PortalShortcuts() { close_portal_session(bus_, session_); }

  // Checks that the portal offers global shortcuts, creates the session and binds the
  // shortcut.
  std::expected<void, HotkeyError> install();
  // Serves the shortcut and changes of the hotkey until a stop is requested or the bus goes.
  void run();

 private:
  Result<void> set_up();
  Result<void> subscribe(const char* member, sd_bus_message_handler_t handler, BusSlot& slot);
  // Proposes `trigger` for the shortcut in `session`; on success, stores what the desktop
  // assigned.
  Result<PortalResponse> bind(const std::string& session, const std::string& trigger);
  Result<PortalResponse> bind_in_new_session(const std::string& trigger);
  void follow_hotkey();
  void store_assigned(std::optional<std::string> trigger);
  void set_pressed(bool pressed);
  void on_activation(sd_bus_message* signal, bool active);
  void on_shortcuts_changed(sd_bus_message* signal);

  // Must outlive this object, whose destructor still closes the session over it.
  DbusConnection& bus_;
  Sender<HotkeyEvent> events_;
  std::shared_ptr<SharedHotkey> hotkey_;
  const PortalShortcutsOptions options_;
  // The session whose signals count; those of any other are ignored. Empty until the portal has
  // created one.
  std::string session_;
  // The trigger proposed last, taken or not, so that a refused one is not asked for again
  // and again.
  std::string proposed_trigger_;
  // The state last sent to the receiver, against which repeated signals are dropped.
  bool pressed_ = false;
  // The slots come last in the class and are therefore destroyed first, which removes the matches
  // while the fields their handlers use still exist.
  BusSlot activated_;
  BusSlot deactivated_;
  BusSlot shortcuts_changed_;
};

std::expected<void, HotkeyError> PortalShortcuts::install() {
  // Reading the version doubles as the test for the interface. Any failure here, a time-out
  // included, is reported as not offered, whereas failures from set_up on count as failures to
  // install.
  auto version = portal_interface_version(bus_, SHORTCUTS_INTERFACE, options_.answer_timeout);
  if (!version)
    return std::unexpected(HotkeyError::not_offered(
        Error("the desktop portal offers no global shortcuts", std::move(version.error()))));
  if (auto done = set_up(); !done)
    return std::unexpected(HotkeyError::install(std::move(done.error())));
  hotkey_log->info("the hotkey comes from the desktop portal's global shortcuts (version {})",
                   *version);
  return {};
}

Result<void> PortalShortcuts::set_up() {
  // Subscribed before the session exists: the shortcut may fire as soon as it is bound.
  VORLA_TRY(subscribe(
      "Activated",
      [](sd_bus_message* signal, void* self, sd_bus_error*) {
        static_cast<PortalShortcuts*>(self)->on_activation(signal, true);
        return 0;
      },
      activated_));
  VORLA_TRY(subscribe(
      "Deactivated",
      [](sd_bus_message* signal, void* self, sd_bus_error*) {
        static_cast<PortalShortcuts*>(self)->on_activation(signal, false);
        return 0;
      },
      deactivated_));
  VORLA_TRY(subscribe(
      "ShortcutsChanged",
      [](sd_bus_message* signal, void* self, sd_bus_error*) {
        static_cast<PortalShortcuts*>(self)->on_shortcuts_changed(signal);
        return 0;
      },
      shortcuts_changed_));

  auto session = create_portal_session(bus_, SHORTCUTS_INTERFACE, options_.answer_timeout);
  if (!session)
    return fail("could not create a global shortcuts session", std::move(session.error()));
  // Stored before binding, because bind dispatches signals while it waits and on_activation
  // compares them with this session.
  session_ = std::move(*session);
  // Remembered here so that the first follow_hotkey does not propose the same trigger again.
  proposed_trigger_ = portal_trigger(hotkey_->get());
  auto bound = bind(session_, proposed_trigger_);
  // Two failures are told apart: the call itself went wrong, or the desktop answered and refused.
  if (!bound)
    return fail("could not bind the dictation shortcut", std::move(bound.error()));
  if (!bound->succeeded())
    return fail("the desktop did not bind the dictation shortcut", bound->refusal());
  return {};
}

// Matches one signal of the portal's shortcut interface and passes `this` to the handler as its
// user data. The slot keeps the match in place for as long as the object holds it.
Result<void> PortalShortcuts::subscribe(const char* member, sd_bus_message_handler_t handler,
                                        BusSlot& slot) {
  sd_bus_slot* raw = nullptr;
  VORLA_TRY(check_bus(sd_bus_match_signal(bus_.get(), &raw, PORTAL_SERVICE, PORTAL_PATH,
                                          SHORTCUTS_INTERFACE, member, handler, this),
                      "could not subscribe to the portal's shortcut signals"));
  slot.reset(raw);
  return {};
}

Result<PortalResponse> PortalShortcuts::bind(const std::string& session,
                                             const std::string& trigger) {
  auto call = VORLA_TRY(
      bus_.method_call(PORTAL_SERVICE, PORTAL_PATH, SHORTCUTS_INTERFACE, "BindShortcuts"));
  // The portal builds the path of its request object from this token, so the call's options and
  // call_portal must be given the same one.
  const std::string token = portal_token();
  // The numbers are element counts: one shortcut, two properties for it, one option. sd-bus reads
  // the arguments by the signature and these counts, without type checks, so a property added here
  // needs its count raised with it.
  VORLA_TRY(check_bus(
      sd_bus_message_append(call.get(), "oa(sa{sv})sa{sv}", session.c_str(), 1, SHORTCUT_ID, 2,
                            "description", "s", SHORTCUT_DESCRIPTION, "preferred_trigger", "s",
                            trigger.c_str(), "", 1, "handle_token", "s", token.c_str()),
      "could not make the BindShortcuts call"));
  auto response = VORLA_TRY(call_portal(bus_, call.get(), token, options_.bind_timeout));
  // A refusal is returned as a value, not an error, so that follow_hotkey can try again in a new
  // session. The trigger stored earlier stays as it was.
  if (!response.succeeded())
    return response;

  std::optional<std::string> assigned;
  auto read = read_vardict(response.results.get(), [&](std::string_view key) -> Result<bool> {
    if (key != "shortcuts")
      return false;
    VORLA_TRY(check_bus(
        sd_bus_message_enter_container(response.results.get(), SD_BUS_TYPE_VARIANT, "a(sa{sv})"),
        "the bound shortcuts are not a list of shortcuts"));
    assigned = VORLA_TRY(read_trigger_description(response.results.get(), SHORTCUT_ID));
    VORLA_TRY(check_bus(sd_bus_message_exit_container(response.results.get()),
                        "could not leave the bound shortcuts"));
    return true;
  });
  // The binding holds all the same; only its description is unknown.
  if (!read)
    hotkey_log->warn("could not read the shortcut the desktop bound: {}", read.error().display());
  // Also reached when the results list no shortcuts; `assigned` is then empty, and the cell is
  // told that no trigger is known.
  store_assigned(std::move(assigned));
  return response;
}

// Some portals bind a session's shortcuts only once; a session of its own takes the new
// trigger, and the old one goes once the new one holds.
Result<PortalResponse> PortalShortcuts::bind_in_new_session(const std::string& trigger) {
  const std::string session =
      VORLA_TRY(create_portal_session(bus_, SHORTCUTS_INTERFACE, options_.answer_timeout));
  // While this waits, session_ is still the old one, so the old shortcut keeps working and signals
  // of the new session are ignored.
  auto bound = bind(session, trigger);
  if (!bound || !bound->succeeded()) {
    // Only the new session is given up; the old one and its binding remain in use.
    close_portal_session(bus_, session);
    return bound;
  }
  close_portal_session(bus_, session_);
  // From here on a Deactivated of the old session no longer matches and would be dropped. Without
  // the release below, the receiver would believe the key is still held, and the next Activated
  // would be swallowed as a repeat.
  session_ = session;
  // The shortcut held down went with its session.
  set_pressed(false);
  return bound;
}

// Runs at the start of each round of run() and does nothing while the trigger is the one proposed
// last. A new one blocks this thread until the desktop answers or the time-out passes, though
// signals are still handled meanwhile.
void PortalShortcuts::follow_hotkey() {
  const std::string trigger(portal_trigger(hotkey_->get()));
  if (trigger == proposed_trigger_)
    return;
  // Set before the attempt, so that a failed or refused trigger is not proposed again in the next
  // round.
  proposed_trigger_ = trigger;
  hotkey_log->info("asking the desktop to bind dictation to {}", trigger);
  auto bound = bind(session_, trigger);
  // Only a plain refusal leads to a second attempt. A failed call would hardly fare better in a
  // new session, and a cancelled request is taken as the answer.
  if (bound && !bound->succeeded() && !bound->cancelled()) {
    hotkey_log->info("the desktop did not bind it again in the same session ({}); trying a new one",
                     bound->refusal().display());
    bound = bind_in_new_session(trigger);
  }
  // Ending or losing the bus ends the listener, which says so itself.
  if (bus_.stop_requested() || bus_.lost())
    return;
  if (!bound)
    hotkey_log->warn("could not bind dictation to {}: {}", trigger, bound.error().display());
  else if (!bound->succeeded())
    hotkey_log->warn("the desktop did not bind dictation to {}: {}", trigger,
                     bound->refusal().display());
}

void PortalShortcuts::store_assigned(std::optional<std::string> trigger) {
  if (trigger)
    hotkey_log->info("the desktop assigned {} to dictation", *trigger);
  else
    hotkey_log->info("the desktop assigned no keys to dictation");
  // Moved only after logging, which still reads the text.
  hotkey_->set_assigned_trigger(std::move(trigger));
}

void PortalShortcuts::set_pressed(bool pressed) {
  // Only changes count, as with a key: an Activated while held says nothing new.
  if (pressed == pressed_)
    return;
  // Activated, Activated, Deactivated thus sends one Pressed and one Released, and a Deactivated
  // with nothing held sends nothing.
  pressed_ = pressed;
  events_.send(pressed ? HotkeyEvent::Pressed : HotkeyEvent::Released);
}

// Handles both signals, which begin with the session and the shortcut's id; the arguments after
// those are left unread.
void PortalShortcuts::on_activation(sd_bus_message* signal, bool active) {
  auto session = read_text(signal);
  const char* id = nullptr;
  // The session must be read first, as that moves the message on to the id. The id points into the
  // signal and is used only while the handler runs.
  if (!session || sd_bus_message_read_basic(signal, SD_BUS_TYPE_STRING, &id) < 0) {
    hotkey_log->warn("ignored a shortcut signal that names no session and shortcut");
    return;
  }
  // Some portal versions send every client's shortcut signals to all of them.
  if (*session != session_ || std::string_view(id) != SHORTCUT_ID)
    return;
  set_pressed(active);
}

// The signal carries the session and then the full list of shortcuts. If ours is missing from the
// list, or has no description, the assigned trigger is cleared.
void PortalShortcuts::on_shortcuts_changed(sd_bus_message* signal) {
  auto session = read_text(signal);
  if (!session || *session != session_)
    return;
  auto assigned = read_trigger_description(signal, SHORTCUT_ID);
  // A list that cannot be read leaves the trigger stored before in place.
  if (!assigned) {
    hotkey_log->warn("could not read the changed shortcuts: {}", assigned.error().display());
    return;
  }
  store_assigned(std::move(*assigned));
}

// Each round looks at the hotkey, runs the callbacks of what has arrived and then sleeps until the
// bus or the wakeup stirs. A requested stop ends the loop quietly; a lost bus ends it with an
// error in the log.
void PortalShortcuts::run() {
  while (!bus_.stop_requested()) {
    follow_hotkey();
    if (auto dispatched = bus_.dispatch(); !dispatched) {
      hotkey_log->error("the session bus has gone away; the hotkey listener ends ({})",
                        dispatched.error().display());
      return;
    }
    bus_.wait();
  }
}

using Readiness = Sender<std::expected<void, HotkeyError>>;

// The body of the hotkey thread. Every path sends exactly one message on `ready`, because
// start_portal_listener blocks until it gets one.
void serve(Sender<HotkeyEvent> events, std::shared_ptr<SharedHotkey> hotkey,
           PortalShortcutsOptions options, const Readiness& ready, std::stop_token stop) {
  // The stop token moves into the connection, so later code asks the bus whether to stop.
  auto bus = DbusConnection::open(options.bus_address, std::move(stop), options.answer_timeout);
  if (!bus) {
    hotkey_log->info("no global shortcuts: {}", bus.error().display());
    ready.send(
        std::unexpected(HotkeyError::not_offered(Error("no session bus", std::move(bus.error())))));
    return;
  }
  // Declared after the bus and so destroyed before it, as its destructor needs the connection.
  // `hotkey` is copied because it is used again below.
  PortalShortcuts shortcuts(*bus, std::move(events), hotkey, std::move(options));
  if (auto installed = shortcuts.install(); !installed) {
    // Only the missing offer is logged here; any other failure reaches the caller through `ready`
    // alone.
    if (installed.error().kind == HotkeyError::Kind::NotOffered)
      hotkey_log->info("no global shortcuts: {}", installed.error().detail());
    ready.send(std::unexpected(std::move(installed.error())));
    return;
  }
  // Set before the cell is handed out. It only wakes this thread, which then looks at the
  // hotkey itself.
  hotkey->watch([wakeup = bus->wakeup()] { wakeup->wake(); });
  ready.send({});
  shortcuts.run();
  // The listener shares the cell and can keep it after this thread has finished, when there is
  // nobody left to wake.
  hotkey->watch(nullptr);
}

}  // namespace

// Blocks the caller through connecting, the version check, creating the session and the first
// binding, each under a time-out from the options.
std::expected<HotkeyListener, HotkeyError> start_portal_listener(Hotkey hotkey,
                                                                 PortalShortcutsOptions options) {
  // Shared by the thread and the returned listener, so that either may let go of it first.
  auto shared_hotkey = std::make_shared<SharedHotkey>(hotkey);
  auto [event_sender, events] = make_channel<HotkeyEvent>();
  auto [ready_sender, readiness] = make_channel<std::expected<void, HotkeyError>>();

  auto thread = JoiningThread::start(
      "vorla-hotkey",
      [event_sender = std::move(event_sender), shared_hotkey, options = std::move(options),
       ready_sender = std::move(ready_sender)](std::stop_token stop) mutable {
        // The sender of the report goes by reference and stays in the thread's closure; the other
        // captures are moved on, which is why the lambda is mutable.
        serve(std::move(event_sender), std::move(shared_hotkey), std::move(options), ready_sender,
              std::move(stop));
      });
  if (!thread)
    return std::unexpected(HotkeyError::install(std::move(thread.error())));

  // Empty once the thread has ended without a word.
  auto ready = readiness.recv();
  if (!ready)
    return std::unexpected(HotkeyError::install(Error("the hotkey thread died")));
  // serve returns right after reporting a failure, so the thread is already on its way out here.
  if (!*ready)
    return std::unexpected(std::move(ready->error()));
  return HotkeyListener(std::move(events), std::move(shared_hotkey), std::move(*thread));
}

}  // namespace vorla
