#pragma once

#include <memory>
#include <string_view>

#include "app/state/app_state.h"
#include "core/util/error.h"

namespace vorla {

inline constexpr std::string_view UPDATE_BUSY_TEXT =
    "Vorla er opptatt. Prøv igjen når statusen er «Klar».";

// An install's hold on the program: while it lives, the updating flag is set, which keeps
// a dictation from starting. Ending it clears the flag, shows the status in the tray again
// and lifts a pause the install made (not one the user had made before), unless the
// install went through and `keep` was called.
class InstallClaim {
 public:
  // Takes the hold in one step with the look at the status: only from idle or paused, and
  // only when no other install holds it.
  static Result<InstallClaim> take(std::shared_ptr<AppState> state);

  InstallClaim(InstallClaim&& other) noexcept = default;
  InstallClaim& operator=(InstallClaim&&) = delete;
  ~InstallClaim();

  // The program is restarting into the new version: nothing is undone.
  void keep() { state_.reset(); }

 private:
  InstallClaim(std::shared_ptr<AppState> state, bool was_paused)
      : state_(std::move(state)), was_paused_(was_paused) {}

  std::shared_ptr<AppState> state_;  // empty once kept or moved from
  bool was_paused_;
};

}  // namespace vorla
