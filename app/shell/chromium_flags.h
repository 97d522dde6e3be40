#pragma once

#include <string>
#include <string_view>

namespace vorla {

// `flags` (QTWEBENGINE_CHROMIUM_FLAGS) without any switch that opens a remote debugging
// channel: the debugging port exists only when QTWEBENGINE_REMOTE_DEBUGGING asks for it.
std::string without_remote_debugging(std::string_view flags);

// Applies without_remote_debugging to the process's QTWEBENGINE_CHROMIUM_FLAGS.
void drop_remote_debugging_flags();

}  // namespace vorla
