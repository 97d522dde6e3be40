#include "app/shell/chromium_flags.h"

#include <algorithm>
#include <cstdlib>

#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger shell_log{"vorla_lib::shell"};

}  // namespace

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

std::string engine_flags(std::string_view flags) {
  // Both windows show pages of the app's one origin: with one renderer process for the
  // site instead of one per window, the program needs less memory and the overlay is no
  // slower.
  constexpr std::string_view kOurFlags = "--process-per-site";
  std::string all = without_remote_debugging(flags);
  if (!all.empty())
    all += ' ';
  all += kOurFlags;
  return all;
}

void apply_engine_flags() {
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const std::string_view given = flags != nullptr ? flags : "";
  if (without_remote_debugging(given) != given)
    shell_log->warn("ignoring remote debugging switches in QTWEBENGINE_CHROMIUM_FLAGS");
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", engine_flags(given).c_str(), 1);
}

}  // namespace vorla
