/*
 * Turns the program's events into what the overlay shows. A status event picks the mode and clears
 * the meter, a level event shifts one value into it, and bar_height_percent() later maps each
 * stored level to a bar height.
 */
#include "app/shell/wayland/overlay_model.h"

#include <algorithm>
#include <cmath>

#include "core/util/json_parser.h"

namespace vorla {

OverlayMode overlay_mode(std::string_view status_kind) {
  if (status_kind == "recording")
    return OverlayMode::Recording;
  if (status_kind == "transcribing" || status_kind == "formatting")
    return OverlayMode::Working;
  if (status_kind == "pasting")
    return OverlayMode::Done;
  if (status_kind == "error")
    return OverlayMode::Error;
  return OverlayMode::Hidden;
}

double bar_height_percent(double level) {
  // Zero, negative and non-finite levels become 0.000001, or -120 dB, which keeps the logarithm
  // finite and ends at the lowest height.
  const double usable = std::isfinite(level) ? std::max(level, 0.000001) : 0.000001;
  const double decibels = 20 * std::log10(usable);
  // For example, -35 dB gives (-35 + 50) / 30 = 0.5, so 15 + 42.5 = 57.5 percent.
  return 15 + 85 * std::clamp((decibels + 50) / 30, 0.0, 1.0);
}

LevelHistory push_level(const LevelHistory& levels, std::optional<double> level) {
  LevelHistory next;
  std::copy(levels.begin() + 1, levels.end(), next.begin());
  next.back() = level.value_or(0);
  return next;
}

bool OverlayModel::apply_event(std::string_view name, std::string_view payload_json) {
  if (name != "status" && name != "level")
    return false;  // without reading payloads such as the whole history
  // Kept for the comparison at the end, which tells the caller whether to repaint.
  const OverlayModel before = *this;
  const auto payload = parse_json_strictly(payload_json);
  if (name == "status") {
    // A status that cannot be read has no kind, and no kind hides the pill.
    std::string_view kind;
    if (payload && payload->is_object()) {
      const auto found = payload->find("kind");
      if (found != payload->end() && found->is_string())
        kind = found->get_ref<const std::string&>();
    }
    // `kind` points into `payload`, which must therefore stay alive up to here.
    mode = overlay_mode(kind);
    levels = SILENT_LEVELS;
  } else {
    std::optional<double> level;
    if (payload && payload->is_number())
      level = payload->get<double>();
    levels = push_level(levels, level);
  }
  return *this != before;
}

}  // namespace vorla
