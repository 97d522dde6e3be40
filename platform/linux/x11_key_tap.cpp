/*
 * Feeds the keys of an X display to a KeyTap through XInput raw events, and can keep Space from
 * other programs while the hotkey is FnSpace. A raw key passes through the translator and the
 * ledger to the tap, whose verdict on a Space press is stored; the grabbed press that follows is
 * swallowed or replayed by it. Everything runs on the thread that calls the backend, which reports
 * success or failure once and, on success, serves events until a stop or the loss of the display.
 */
#include "platform/linux/x11_key_tap.h"

#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>

#include "core/util/log.h"
#include "platform/key_tap.h"
#include "platform/linux/wakeup.h"
#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_key_model.h"

namespace vorla {
namespace {

constinit TargetLogger hotkey_log{"vorla_platform::linux::hotkey"};

// The id of the first master keyboard, the one that grabs apply to.
int master_keyboard(Display* display) {
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllMasterDevices, &count);
  int id = XIAllMasterDevices;
  for (int i = 0; i < count; ++i) {
    if (devices[i].use == XIMasterKeyboard) {
      id = devices[i].deviceid;
      break;
    }
  }
  XIFreeDeviceInfo(devices);
  return id;
}

// install() must succeed before run(): dispatch() recognises events by the opcode it finds. The
// connection, tap and ledger are borrowed and must outlive the session.
class X11KeyTapSession {
 public:
  X11KeyTapSession(X11Connection& connection, KeyTap& tap, SyntheticKeyLedger& ledger)
      : x_(connection), tap_(tap), ledger_(ledger) {}

  Result<void> install();
  // Serves key events until a stop is requested on `stop` or the display goes away.
  void run(const Wakeup& wakeup, std::stop_token stop);

 private:
  void dispatch(XEvent& event);
  void on_raw_key(const XIRawEvent& raw);
  void on_grabbed_space_press();
  void load_keymap();
  void update_space_grab();
  void set_space_grab(bool grabbed);

  X11Connection& x_;
  KeyTap& tap_;
  SyntheticKeyLedger& ledger_;
  X11KeyTranslator translator_;
  int xinput_opcode_ = 0;
  int keyboard_id_ = XIAllMasterDevices;
  // 0 while no key types a space; X keycodes start at 8, so it is never a real one.
  KeyCode space_keycode_ = 0;
  bool space_grabbed_ = false;
  // What the rules said about the latest Space press, for the grab to carry out.
  TapVerdict space_press_verdict_ = TapVerdict::Pass;
};

Result<void> X11KeyTapSession::install() {
  int first_event = 0;
  int first_error = 0;
  if (!XQueryExtension(x_.display(), "XInputExtension", &xinput_opcode_, &first_event,
                       &first_error))
    return fail("the X server has no XInput extension");
  // 2.2: raw key events reach us whoever holds a grab.
  int major = 2;
  int minor = 2;
  if (XIQueryVersion(x_.display(), &major, &minor) != Success)
    return fail("the X server has XInput " + std::to_string(major) + "." + std::to_string(minor) +
                ", not 2.2");

  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
  XISelectEvents(x_.display(), x_.root(), &mask, 1);
  keyboard_id_ = master_keyboard(x_.display());
  load_keymap();
  update_space_grab();
  return x_.sync("could not select raw key events");
}

void X11KeyTapSession::run(const Wakeup& wakeup, std::stop_token stop) {
  // Wakes the poll below, which has no timeout. If a stop was requested before this line, the
  // callback runs at once.
  const std::stop_callback wake_on_stop(stop, [&wakeup] { wakeup.wake(); });
  while (!x_.lost() && !stop.stop_requested()) {
    // Xlib may already hold events it has read from the socket, which poll cannot see, so the
    // queue is emptied before each poll.
    while (XPending(x_.display()) > 0) {
      XEvent event;
      XNextEvent(x_.display(), &event);
      dispatch(event);
    }
    if (x_.lost())
      break;
    pollfd ready[] = {{x_.fd(), POLLIN, 0}, {wakeup.fd(), POLLIN, 0}};
    poll(ready, 2, -1);
  }
  if (x_.lost())
    hotkey_log->error("the X display has gone away; the hotkey listener ends");
}

void X11KeyTapSession::dispatch(XEvent& event) {
  if (event.type == MappingNotify) {
    // Refreshes Xlib's own copy first, because XKeysymToKeycode in load_keymap() looks there.
    XRefreshKeyboardMapping(&event.xmapping);
    load_keymap();
    return;
  }
  XGenericEventCookie& cookie = event.xcookie;
  // XGetEventData comes last: once it succeeds its data must be freed, and only the path below
  // does so.
  if (cookie.type != GenericEvent || cookie.extension != xinput_opcode_ ||
      !XGetEventData(x_.display(), &cookie))
    return;
  if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease)
    on_raw_key(*static_cast<const XIRawEvent*>(cookie.data));
  else if (cookie.evtype == XI_KeyPress &&
           static_cast<const XIDeviceEvent*>(cookie.data)->detail == space_keycode_)
    on_grabbed_space_press();
  XFreeEventData(x_.display(), &cookie);
}

void X11KeyTapSession::on_raw_key(const XIRawEvent& raw) {
  const auto keycode = static_cast<unsigned>(raw.detail);
  const bool press = raw.evtype == XI_RawKeyPress;
  // Our own keys are translated too, so that the held modifiers match the keyboard.
  KeyEvent event = translator_.translate(keycode, press);
  if (ledger_.claim(keycode, press))
    event.user_data = SYNTHETIC_EVENT_MARKER;

  const TapOutcome outcome = tap_.on_event(event);
  // Only presses count: the grab asks for the verdict on a press, and a release must not overwrite
  // it.
  if (press && keycode == space_keycode_)
    space_press_verdict_ = outcome.verdict;
  // Asked after each key, so a changed hotkey gains or loses the grab at the next key.
  update_space_grab();
}

// The server reports a raw event before it hands the key to a grab, so the verdict on
// this press is known. Replaying sends the press on to the focused window; letting the
// grab go on takes it, with its repeats and its release.
void X11KeyTapSession::on_grabbed_space_press() {
  const int mode = space_press_verdict_ == TapVerdict::Drop ? XIAsyncDevice : XIReplayDevice;
  // The grab froze the keyboard at the press, and it stays frozen until the server gets this
  // request, hence the flush.
  XIAllowEvents(x_.display(), keyboard_id_, mode, CurrentTime);
  XFlush(x_.display());
}

void X11KeyTapSession::load_keymap() {
  translator_.load_keymap(x_.display());
  const KeyCode space = XKeysymToKeycode(x_.display(), XK_space);
  if (space != space_keycode_) {
    // Releases the old key while space_keycode_ still names it; update_space_grab() below then
    // takes the new one if the hotkey needs it.
    set_space_grab(false);
    space_keycode_ = space;
  }
  update_space_grab();
}

void X11KeyTapSession::update_space_grab() {
  set_space_grab(tap_.hotkey() == Hotkey::FnSpace);
}

void X11KeyTapSession::set_space_grab(bool grabbed) {
  if (grabbed == space_grabbed_ || space_keycode_ == 0)
    return;
  // Set even if the grab then fails, so that the attempt and its warning are not repeated at every
  // key.
  space_grabbed_ = grabbed;
  XIGrabModifiers any_modifier{static_cast<int>(XIAnyModifier), 0};
  if (!grabbed) {
    XIUngrabKeycode(x_.display(), keyboard_id_, space_keycode_, x_.root(), 1, &any_modifier);
    XFlush(x_.display());
    return;
  }
  // The grab selects raw events too: while it is active they reach us only through it.
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_KeyPress);
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask{keyboard_id_, sizeof bits, bits};
  // Sync for the keyboard, which stops at the press until on_grabbed_space_press() answers; async
  // for the paired pointer, which goes on. The result counts the modifier entries that were
  // refused.
  const int failed = XIGrabKeycode(x_.display(), keyboard_id_, space_keycode_, x_.root(),
                                   XIGrabModeSync, XIGrabModeAsync, False, &mask, 1, &any_modifier);
  auto done = x_.sync("could not grab the Space key");
  if (failed > 0 || !done)
    hotkey_log->warn("could not grab the Space key{}; Fn + Space will also type a space",
                     done ? ": another program holds it" : ": " + done.error().display());
}

}  // namespace

KeyTapBackend x11_key_tap(std::string display_name, SyntheticKeyLedger& ledger) {
  // The name is copied into the backend but the ledger is held by reference, so it must outlive
  // the backend.
  return [display_name = std::move(display_name), &ledger](KeyTap& tap, TapReadiness report,
                                                           std::stop_token stop) {
    auto wakeup = Wakeup::create();
    if (!wakeup) {
      report(std::unexpected(HotkeyError::install(std::move(wakeup.error()))));
      return;
    }
    auto connection = X11Connection::open(display_name);
    if (!connection) {
      hotkey_log->info("no key tap: {}", connection.error().display());
      report(std::unexpected(HotkeyError::tap_unavailable()));
      return;
    }
    X11KeyTapSession session(**connection, tap, ledger);
    if (auto installed = session.install(); !installed) {
      report(std::unexpected(HotkeyError::install(std::move(installed.error()))));
      return;
    }
    report({});
    session.run(**wakeup, std::move(stop));
  };
}

// An empty name selects the DISPLAY of the environment.
KeyTapBackend system_key_tap() {
  return x11_key_tap({});
}

}  // namespace vorla
