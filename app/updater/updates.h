#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/state/locked.h"
#include "core/update/update_facility.h"
#include "core/update/update_manifest.h"

namespace vorla {

// What the window shows of updates: the running version and the pending one, if any.
struct UpdateState {
  std::string current;
  std::optional<std::string> available;

  bool operator==(const UpdateState&) const = default;
};

// {"current":"…","available":"…"|null}
std::string update_state_to_json(const UpdateState& state);

// The program's update store: the facility that does the work, and the update that the
// latest successful find turned up, until a newer find replaces it or it is installed.
class Updates {
 public:
  Updates(std::unique_ptr<UpdateFacility> facility, std::string current_version)
      : facility_(std::move(facility)), current_version_(std::move(current_version)) {}

  UpdateFacility& facility() { return *facility_; }

  std::optional<UpdateRelease> pending() const { return pending_.get(); }
  void replace_pending(UpdateRelease release) { pending_.store(std::move(release)); }
  void clear_pending() { pending_.store(std::nullopt); }

  UpdateState state() const;

 private:
  const std::unique_ptr<UpdateFacility> facility_;
  const std::string current_version_;
  Locked<std::optional<UpdateRelease>> pending_;
};

// The store as the window's commands and the tray reach it: empty until start-up has
// registered it.
using ManagedUpdates = Locked<std::shared_ptr<Updates>>;

}  // namespace vorla
