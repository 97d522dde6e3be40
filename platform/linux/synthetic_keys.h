#pragma once

#include <chrono>
#include <deque>
#include <mutex>

#include "core/util/clock.h"

namespace vorla {

// X key events carry no user data, so our own keystrokes are told from the user's by
// bookkeeping: whoever synthesises a key press or release notes it here just before
// sending it, and the key tap claims the matching event when the server reports it.
class SyntheticKeyLedger {
 public:
  // A note that the tap never claims (no tap running) lapses after this long.
  static constexpr std::chrono::seconds kLifetime{2};

  explicit SyntheticKeyLedger(Clock& clock) : clock_(clock) {}

  // The one the paste and the key tap of this process share.
  static SyntheticKeyLedger& instance();

  void expect(unsigned keycode, bool press);
  // True, and the note is gone, when this event is one of ours.
  bool claim(unsigned keycode, bool press);
  // Notes not yet claimed nor lapsed.
  std::size_t pending();

 private:
  struct Note {
    unsigned keycode;
    bool press;
    Clock::Instant expires;
  };

  void drop_lapsed_locked();

  Clock& clock_;
  std::mutex mutex_;
  std::deque<Note> notes_;
};

}  // namespace vorla
