#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "platform/hotkey.h"

namespace vorla {

// Names the event in test failures.
inline void PrintTo(HotkeyEvent event, std::ostream* out) {
  switch (event) {
    case HotkeyEvent::Pressed:
      *out << "Pressed";
      break;
    case HotkeyEvent::Released:
      *out << "Released";
      break;
    case HotkeyEvent::Toggled:
      *out << "Toggled";
      break;
  }
}

}  // namespace vorla

namespace vorla::testing {

// Every event the listener sends: at least `count` of them, waited for up to 10 s, then
// whatever else arrives until the listener has been quiet for 300 ms, so that an extra
// event makes the list longer than expected.
std::vector<HotkeyEvent> receive_events(HotkeyListener& listener, std::size_t count);

}  // namespace vorla::testing
