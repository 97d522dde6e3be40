#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include "core/util/child_command.h"
#include "core/util/error.h"

namespace vorla {

// The forks behind ChildProcess and start_detached_process. Both return once the program
// runs, or fail with the system's reason when it cannot be started.

// Starts `command` as a child of the forking thread, killed when that thread (and so this
// process) ends. The caller reaps it.
Result<pid_t> fork_owned_child(const ChildCommand& command);

// Starts `command` in a session of its own as a child of a short-lived child, so that init
// adopts and reaps it.
Result<void> fork_detached_child(const ChildCommand& command);

// wait4, tried again when a signal interrupts it.
pid_t wait_for_child(pid_t pid, int* wait_status, int options, rusage* usage);

}  // namespace vorla
