#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorla {

// What a package download shows when its whole percentage changes: the progress (0 to 1)
// for the window, and the tray's status line.
struct ProgressReport {
  float progress;
  std::string tray_text;

  bool operator==(const ProgressReport&) const = default;
};

// Turns the pieces of a package download into reports, one for each whole percentage
// reached. Without a known total the progress stays 0 and is reported once.
class DownloadProgress {
 public:
  // `received`: bytes so far; `total`: the announced size, 0 when none was announced.
  std::optional<ProgressReport> on_chunk(std::uint64_t received, std::uint64_t total);

 private:
  int last_percentage_ = -1;
};

}  // namespace vorla
