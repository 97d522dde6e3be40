#pragma once

#include <sys/types.h>

#include <functional>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// The thread that forks every child. It lives as long as the process does: the system
// kills a child with the thread that forked it.
inline constexpr std::string_view CHILD_FORKING_THREAD_NAME = "vorla-children";

// Runs `fork_child` on the forking thread, whose signals are all blocked, and returns what
// it returned: the forked child's id, or why there is none.
Result<pid_t> on_forking_thread(const std::function<Result<pid_t>()>& fork_child);

}  // namespace vorla
