#pragma once

#include <span>
#include <string>

#include "core/util/error.h"

namespace vorla {

// Starts `program` (searched in PATH unless it holds a slash) with `arguments` after the
// program name and null standard streams, as a process that nobody waits for: it is handed
// to init at once, so it never lingers as a zombie of ours. Returns once it has started;
// fails with the system's text when it cannot be found or started.
Result<void> start_detached_process(const std::string& program,
                                    std::span<const std::string> arguments);

}  // namespace vorla
