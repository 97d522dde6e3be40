#include "platform/key_tap.h"

#include "core/util/log.h"

namespace vorla {

TapOutcome KeyTap::on_event(const KeyEvent& event) {
  TapOutcome outcome = matcher_.on_event(event, hotkey_->get());
  if (outcome.event && !events_.send(*outcome.event)) {
    static const auto log = logger("vorla_platform::hotkey");
    log->warn("hotkey receiver is gone; events are dropped");
  }
  return outcome;
}

}  // namespace vorla
