/*
 * Turns keysym names into keycodes and sends them to the server as XTest key events. The keyboard
 * map belongs to the server, so a key bound here changes for the display's other clients too. A
 * test first makes sure that its keysym has a key, then presses and releases it, and syncs when it
 * needs the server to have caught up.
 */
#include "platform/linux/testing/fake_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

#include "platform/linux/x11_connection.h"

namespace vorla::testing {
namespace {

// Xlib wants a terminated string, hence the copy. An unknown name gives NoSymbol.
KeySym keysym_of(std::string_view name) {
  return XStringToKeysym(std::string(name).c_str());
}

}  // namespace

Result<FakeKeyboard> FakeKeyboard::open(const std::string& display_name) {
  auto x = VORLA_TRY(X11Connection::open(display_name));
  return FakeKeyboard(std::move(x));
}

FakeKeyboard::FakeKeyboard(std::unique_ptr<X11Connection> x) : x_(std::move(x)) {}
FakeKeyboard::FakeKeyboard(FakeKeyboard&&) noexcept = default;
FakeKeyboard::~FakeKeyboard() = default;

Result<void> FakeKeyboard::ensure_key(std::string_view keysym) {
  Display* display = x_->display();
  if (keycode(keysym) != 0)
    return {};
  int min_keycode = 0;
  int max_keycode = 0;
  XDisplayKeycodes(display, &min_keycode, &max_keycode);
  // Goes from the top down and takes the first key with nothing on its base level: with keycodes 8
  // to 255, it tries 255 first.
  for (int code = max_keycode; code >= min_keycode; --code) {
    if (XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0) != NoSymbol)
      continue;
    return bind(static_cast<unsigned>(code), {keysym});
  }
  return fail("no spare key");
}

Result<void> FakeKeyboard::bind(unsigned keycode, std::initializer_list<std::string_view> keysyms) {
  std::vector<KeySym> syms;
  for (std::string_view keysym : keysyms)
    syms.push_back(keysym_of(keysym));
  // Changes one keycode, with as many keysyms as were given.
  XChangeKeyboardMapping(x_->display(), static_cast<int>(keycode), static_cast<int>(syms.size()),
                         syms.data(), 1);
  return x_->sync("could not bind the key");
}

unsigned FakeKeyboard::keycode(std::string_view keysym) {
  return XKeysymToKeycode(x_->display(), keysym_of(keysym));
}

void FakeKeyboard::sync() {
  XSync(x_->display(), False);
}

void FakeKeyboard::send(std::string_view keysym, bool press) {
  // The key is looked up afresh for each event, so a keysym without a key needs ensure_key first.
  XTestFakeKeyEvent(x_->display(), keycode(keysym), press, CurrentTime);
  // Sends the event on its way without waiting for the server; sync() does the waiting.
  XFlush(x_->display());
}

}  // namespace vorla::testing
