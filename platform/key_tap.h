#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <stop_token>

#include "core/util/channel.h"
#include "platform/hotkey.h"
#include "platform/hotkey_matcher.h"
#include "platform/key_event.h"

namespace vorla {

// The listener's state, owned by the tap thread: a back end hands every key event to
// on_event and does what the outcome says. Not thread-safe by design: only the tap
// thread touches it.
class KeyTap {
 public:
  KeyTap(Sender<HotkeyEvent> events, std::shared_ptr<SharedHotkey> hotkey)
      : events_(std::move(events)), hotkey_(std::move(hotkey)) {}

  TapOutcome on_event(const KeyEvent& event);

  // The hotkey the next event is matched against.
  Hotkey hotkey() const { return hotkey_->get(); }

 private:
  Sender<HotkeyEvent> events_;
  std::shared_ptr<SharedHotkey> hotkey_;
  HotkeyMatcher matcher_;
};

// Tells start_listener whether the tap is in place. Called at most once.
using TapReadiness = std::move_only_function<void(std::expected<void, HotkeyError>)>;

// Installs the system's key tap for `tap` on the calling thread, reports readiness, then
// serves key events until a stop is requested on `stop` or the tap can serve no more.
using KeyTapBackend =
    std::move_only_function<void(KeyTap& tap, TapReadiness report, std::stop_token stop)>;

// This operating system's key tap on the user's session.
KeyTapBackend system_key_tap();

// start_listener with the given key tap instead of the system's.
std::expected<HotkeyListener, HotkeyError> start_listener(Hotkey hotkey, KeyTapBackend backend);

}  // namespace vorla
