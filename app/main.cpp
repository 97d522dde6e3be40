/*
 * Starts the program: command line first, then logging, then the application itself.
 */
#include <iostream>
#include <string_view>
#include <vector>

#include "app/cli/command_line.h"
#include "app/shell/run.h"
#include "app/version.h"
#include "core/util/log.h"
#include "engine/whisper/whisper_info.h"

namespace {

constinit vorla::TargetLogger lib_log{"vorla_lib"};

}  // namespace

int main(int argc, char** argv) {
  // Skips the program's own name, argv[0].
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // A returned code ends the process here, before logging is configured or the application starts.
  if (const auto code = vorla::run_command_line(args, std::cout, std::cerr, vorla::process_env))
    return *code;

  vorla::configure_logging_from_environment();
  lib_log->info("{} {} starting", vorla::kProductName, vorla::kVersion);
  lib_log->debug("speech library: {}", vorla::whisper_library_version());
  return vorla::run(argc, argv);
}
