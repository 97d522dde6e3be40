#include "bench/peak_memory.h"

#include <fstream>
#include <string>
#include <string_view>

namespace vorla::bench {
namespace {

// A field of /proc/self/status in KiB, such as "VmRSS" or "VmHWM".
long status_kib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field) && line[field.size()] == ':')
      return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Makes VmHWM start again from the current resident size.
void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

PeakRssGrowth::PeakRssGrowth() {
  reset_peak_rss();
  baseline_kib_ = status_kib("VmRSS");
}

long PeakRssGrowth::kib() const {
  return status_kib("VmHWM") - baseline_kib_;
}

}  // namespace vorla::bench
