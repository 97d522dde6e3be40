#include "app/shell/chromium_flags.h"

#include <algorithm>
#include <cstdlib>

#include "core/util/log.h"

namespace vorla {

std::string without_remote_debugging(std::string_view flags) {
  std::string kept;
  std::size_t start = 0;
  while (start < flags.size()) {
    const std::size_t end = std::min(flags.find(' ', start), flags.size());
    const std::string_view flag = flags.substr(start, end - start);
    start = end + 1;
    // Chromium takes switches with one dash as well as with two.
    std::string_view name = flag;
    while (name.starts_with('-'))
      name.remove_prefix(1);
    if (flag.empty() || name.starts_with("remote-debugging"))
      continue;
    if (!kept.empty())
      kept += ' ';
    kept += flag;
  }
  return kept;
}

void drop_remote_debugging_flags() {
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags == nullptr)
    return;
  const std::string kept = without_remote_debugging(flags);
  if (kept == flags)
    return;
  static const auto log = vorla::logger("vorla_lib::shell");
  log->warn("ignoring remote debugging switches in QTWEBENGINE_CHROMIUM_FLAGS");
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.c_str(), 1);
}

}  // namespace vorla
