#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vorla {

// What the overlay shows, as the web overlay (ui/src/overlay) decides it.
enum class OverlayMode { Recording, Working, Done, Error, Hidden };

// The mode for a status kind: "recording", "transcribing" and "formatting" (working),
// "pasting" (done), "error"; any other kind hides the pill.
OverlayMode overlay_mode(std::string_view status_kind);

// The level meter: the last six input levels, oldest first.
inline constexpr std::size_t LEVEL_BAR_COUNT = 6;
using LevelHistory = std::array<double, LEVEL_BAR_COUNT>;
inline constexpr LevelHistory SILENT_LEVELS{};

// Height in percent of the bar band for a linear input level (1 is full scale): 15 % at
// −50 dBFS and below, 100 % at −20 dBFS and above, linear in decibels between.
double bar_height_percent(double level);

// Drops the oldest level and appends `level`; no level (a payload that is not a number)
// reads as silence.
LevelHistory push_level(const LevelHistory& levels, std::optional<double> level);

// The overlay's state, driven by the events the web overlay listens to.
struct OverlayModel {
  OverlayMode mode = OverlayMode::Hidden;
  LevelHistory levels = SILENT_LEVELS;

  // Takes a "status" event (a status as JSON; a new status starts the meter silent) or a
  // "level" event (a number). Returns whether the picture changed; other events change
  // nothing.
  bool apply_event(std::string_view name, std::string_view payload_json);

  bool operator==(const OverlayModel&) const = default;
};

}  // namespace vorla
