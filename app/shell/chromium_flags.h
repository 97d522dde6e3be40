#pragma once

#include <string>
#include <string_view>

namespace vorla {

// `flags` (QTWEBENGINE_CHROMIUM_FLAGS) without any switch that opens a remote debugging
// channel: the debugging port exists only when QTWEBENGINE_REMOTE_DEBUGGING asks for it.
std::string without_remote_debugging(std::string_view flags);

// The switches the web engine runs with: the user's `flags` without remote debugging, then
// ours.
std::string engine_flags(std::string_view flags);

// Sets the process's QTWEBENGINE_CHROMIUM_FLAGS to engine_flags of its current value.
// Called before the web engine starts.
void apply_engine_flags();

}  // namespace vorla
