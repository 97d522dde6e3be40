/*
 * Matches each key event against the hotkey in force at that moment and sends any resulting hotkey
 * event to the channel.
 */
#include "platform/key_tap.h"

#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger hotkey_log{"vorla_platform::hotkey"};

}  // namespace

TapOutcome KeyTap::on_event(const KeyEvent& event) {
  TapOutcome outcome = matcher_.on_event(event, hotkey_->get());
  // A send that fails is only logged; the back end still gets the outcome to act on.
  if (outcome.event && !events_.send(*outcome.event))
    hotkey_log->warn("hotkey receiver is gone; events are dropped");
  return outcome;
}

}  // namespace vorla
