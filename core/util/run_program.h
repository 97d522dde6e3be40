#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/util/child_process.h"
#include "core/util/error.h"

namespace vorla {

struct RunOptions {
  // Written to the program's standard input, which then closes.
  std::string_view input = {};
  // The program is killed once this has passed.
  std::chrono::milliseconds time_limit{2000};
  // Output beyond this is dropped, so a runaway program cannot fill the memory.
  std::size_t output_limit = 16 * 1024 * 1024;
};

// How a finished run ended, with what it wrote to standard output and error by its end (a
// process it leaves behind, such as wl-copy's server, may keep them open and write later).
struct ProgramRun {
  ExitStatus status;
  std::string output;
  // Standard error, its first kilobytes, for the log.
  std::string errors;

  // "exited with 1: <errors>", for the log.
  std::string describe() const;

  bool succeeded() const { return status == ExitStatus{ExitStatus::Kind::Exited, 0}; }
};

// Runs `command` to its end, its standard streams being the run's own pipes. Fails when it
// cannot be started or does not end within the time limit (it is killed then).
Result<ProgramRun> run_program(ChildCommand command, const RunOptions& options);

}  // namespace vorla
