/*
 * Holds the notes of expected key events behind one mutex. Expecting, claiming and counting all
 * drop the lapsed notes first, so a stale note is never matched or counted.
 */
#include "platform/linux/synthetic_keys.h"

#include <algorithm>

namespace vorla {

SyntheticKeyLedger& SyntheticKeyLedger::instance() {
  static SyntheticKeyLedger ledger(real_clock());
  return ledger;
}

void SyntheticKeyLedger::expect(unsigned keycode, bool press) {
  std::lock_guard lock(mutex_);
  drop_lapsed_locked();
  notes_.push_back({keycode, press, clock_.now() + kLifetime});
}

bool SyntheticKeyLedger::claim(unsigned keycode, bool press) {
  std::lock_guard lock(mutex_);
  drop_lapsed_locked();
  // Takes the oldest match and erases just that one, so two equal notes need two claims.
  auto note = std::ranges::find_if(
      notes_, [&](const Note& n) { return n.keycode == keycode && n.press == press; });
  if (note == notes_.end())
    return false;
  notes_.erase(note);
  return true;
}

std::size_t SyntheticKeyLedger::pending() {
  std::lock_guard lock(mutex_);
  drop_lapsed_locked();
  return notes_.size();
}

void SyntheticKeyLedger::drop_lapsed_locked() {
  const auto now = clock_.now();
  // The expiry instant itself counts as lapsed.
  std::erase_if(notes_, [&](const Note& note) { return note.expires <= now; });
}

}  // namespace vorla
