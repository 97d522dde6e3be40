#pragma once

#include <optional>

#include "core/settings/hotkey.h"
#include "platform/hotkey.h"
#include "platform/key_event.h"

namespace vorla {

// What the tap callback does with one event.
struct TapOutcome {
  TapVerdict verdict = TapVerdict::Pass;
  // Sent to the listener's consumer: only on a change of the hotkey's state.
  std::optional<HotkeyEvent> event;
  // The system switched the tap off and it must be switched on again.
  bool reenable_tap = false;

  static TapOutcome pass(std::optional<HotkeyEvent> event = {}) {
    return {TapVerdict::Pass, event, false};
  }
  static TapOutcome drop(std::optional<HotkeyEvent> event = {}) {
    return {TapVerdict::Drop, event, false};
  }
  static TapOutcome reenable() { return {TapVerdict::Pass, std::nullopt, true}; }

  bool operator==(const TapOutcome&) const = default;
};

// The rules that turn key events into hotkey presses and releases. Pure: the caller
// hands in the event and the current hotkey, and acts on the outcome.
class HotkeyMatcher {
 public:
  TapOutcome on_event(const KeyEvent& event, Hotkey hotkey);

 private:
  TapOutcome match_fn_space(const KeyEvent& event);
  TapOutcome report(bool down, TapVerdict verdict);

  bool reported_down_ = false;
  bool fn_space_active_ = false;
};

}  // namespace vorla
