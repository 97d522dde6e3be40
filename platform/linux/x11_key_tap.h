#pragma once

#include <string>

#include "platform/key_tap.h"
#include "platform/linux/synthetic_keys.h"

namespace vorla {

// The key tap on an X display (empty name: DISPLAY). It observes every key of the session
// through XInput2 raw events and, while the hotkey is fn_space, holds a synchronous grab
// on Space so that each Space press is passed on or taken as the rules decide. While a
// taken Space is held, the grab also takes the other keys typed meanwhile.
// Our own keystrokes are the ones noted in `ledger`.
KeyTapBackend x11_key_tap(std::string display_name,
                          SyntheticKeyLedger& ledger = SyntheticKeyLedger::instance());

}  // namespace vorla
