#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/settings/hotkey.h"
#include "core/util/channel.h"
#include "core/util/error.h"
#include "core/util/thread.h"
#include "platform/desktop_session.h"

namespace vorla {

// Marks the keystrokes this program synthesises, so that the hotkey listener lets them pass.
inline constexpr std::int64_t SYNTHETIC_EVENT_MARKER = 0x566F726C61;  // "Vorla"

// Pressed and Released come from the key; Toggled, from the command line, starts a
// dictation when none runs and ends the one that does.
enum class HotkeyEvent { Pressed, Released, Toggled };

struct HotkeyError {
  enum class Kind {
    // The keyboard cannot be observed (no Accessibility grant, no display); worth retrying.
    TapUnavailable,
    // Any other failure to set the listener up; `cause` says which, in English.
    Install,
    // The desktop offers no way to observe a key (a Wayland session without the global
    // shortcuts portal); only commands reach the program. `cause` says why, in English.
    NotOffered,
  };

  Kind kind;
  std::optional<Error> cause;

  static HotkeyError tap_unavailable() { return {Kind::TapUnavailable, std::nullopt}; }
  static HotkeyError install(Error cause) { return {Kind::Install, std::move(cause)}; }
  static HotkeyError not_offered(Error cause) { return {Kind::NotOffered, std::move(cause)}; }

  // What went wrong, in English; empty for TapUnavailable.
  std::string detail() const { return cause ? cause->display() : std::string(); }

  bool operator==(const HotkeyError&) const = default;
};

// The hotkey the listener matches, shared between its thread and whoever changes it.
// Where the desktop, not the program, decides which keys trigger it (the global shortcuts
// portal), the cell also holds what the desktop assigned.
class SharedHotkey {
 public:
  explicit SharedHotkey(Hotkey hotkey) : hotkey_(hotkey) {}

  Hotkey get() const {
    std::lock_guard lock(mutex_);
    return hotkey_;
  }
  // Stores the hotkey, then tells the watcher, if any, on the caller's thread.
  void set(Hotkey hotkey);

  // `changed` runs after every set(). Set by the listener before it hands the cell out;
  // it must return at once.
  void watch(std::function<void()> changed);

  // The desktop's own description of the keys that trigger the hotkey ("Ctrl+Alt+Space");
  // empty where the program matches the keys itself or the desktop assigned none.
  std::optional<std::string> assigned_trigger() const {
    std::lock_guard lock(mutex_);
    return assigned_trigger_;
  }
  // Stores the trigger, then tells the trigger's watcher, if any, on the caller's thread.
  void set_assigned_trigger(std::optional<std::string> trigger);

  // `changed` runs after every set_assigned_trigger(); it must return at once.
  void watch_trigger(std::function<void()> changed);

 private:
  mutable std::mutex mutex_;
  Hotkey hotkey_;
  std::optional<std::string> assigned_trigger_;
  std::function<void()> changed_;
  std::function<void()> trigger_changed_;
};

// A running listener: its events, the cell through which its hotkey changes, and the
// thread that taps the keyboard, which is stopped and joined when the listener goes.
class HotkeyListener {
 public:
  HotkeyListener(Receiver<HotkeyEvent> events, std::shared_ptr<SharedHotkey> hotkey,
                 std::unique_ptr<JoiningThread> tap_thread = nullptr)
      : events_(std::move(events)),
        hotkey_(std::move(hotkey)),
        tap_thread_(std::move(tap_thread)) {}

  // The consumer blocks on this for Pressed and Released.
  Receiver<HotkeyEvent>& events() { return events_; }

  // The very next key event is matched against `hotkey`; the state of the listener is kept.
  void set_hotkey(Hotkey hotkey) { hotkey_->set(hotkey); }

  const std::shared_ptr<SharedHotkey>& shared_hotkey() const { return hotkey_; }

 private:
  Receiver<HotkeyEvent> events_;
  std::shared_ptr<SharedHotkey> hotkey_;
  std::unique_ptr<JoiningThread> tap_thread_;
};

// Starts the thread "vorla-hotkey" with this session's listener and blocks until it is in
// place: the key tap on X11, the desktop portal's global shortcuts on Wayland. The events
// end when the listener can serve no more.
std::expected<HotkeyListener, HotkeyError> start_listener(Hotkey hotkey, DesktopSession session);

}  // namespace vorla
