/*
 * Turns byte counts into a whole percentage and reports only when it differs from the one reported
 * last, which the object remembers between calls.
 */
#include "core/update/download_progress.h"

namespace vorla {

std::optional<ProgressReport> DownloadProgress::on_chunk(std::uint64_t received,
                                                         std::uint64_t total) {
  const float progress =
      total > 0 ? static_cast<float>(static_cast<double>(received) / static_cast<double>(total))
                : 0.0f;
  // The cast cuts off decimals: 506 of 1000 bytes are 50 %.
  const int percentage = static_cast<int>(progress * 100.0f);
  // The remembered value starts at -1, so a first chunk at 0 % is still reported.
  if (percentage == last_percentage_)
    return std::nullopt;
  last_percentage_ = percentage;
  return ProgressReport{
      progress,
      total > 0 ? "Laster ned oppdatering, " + std::to_string(percentage) + " %"
                : "Laster ned oppdatering",
  };
}

}  // namespace vorla
