/*
 * Runs a program as a child process and turns its exit into a CommandRun. An early return gives
 * the default record, with `succeeded` false and zero figures.
 */
#include "bench/spawned_command.h"

#include <unistd.h>

#include "core/util/child_process.h"

namespace vorla::bench {
namespace {

// Longer than any program measured here runs.
constexpr std::chrono::milliseconds RUN_LIMIT = std::chrono::minutes(10);

}  // namespace

CommandRun run_measured(const std::vector<std::string>& arguments, int output) {
  ChildCommand command = command_line(arguments);
  command.streams = {.input = STDIN_FILENO, .output = output, .errors = STDERR_FILENO};
  CommandRun run;
  const auto start = std::chrono::steady_clock::now();
  auto child = ChildProcess::start(command);
  if (!child)
    return run;
  const auto status = child->wait_for(RUN_LIMIT);
  // Both layers must hold a value before **status may be read.
  if (!status || !*status)
    return run;
  run.elapsed = std::chrono::steady_clock::now() - start;
  // A non-zero exit still reports its time and memory.
  run.succeeded = **status == ExitStatus{ExitStatus::Kind::Exited, 0};
  run.peak_rss_kib = child->peak_resident_kib().value_or(0);
  return run;
}

}  // namespace vorla::bench
