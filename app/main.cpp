#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/cli/transcribe_command.h"
#include "app/shell/run.h"
#include "app/version.h"
#include "core/util/log.h"
#include "engine/whisper/whisper_info.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "transcribe") {
    // A command's output is its text or its one-line error; logs only when asked for.
    setenv("SPDLOG_LEVEL", "off", 0);
    vorla::configure_logging_from_environment();
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    return vorla::run_transcribe_command(args, std::cout, std::cerr, vorla::process_env);
  }
  vorla::configure_logging_from_environment();

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::printf("%s %s (%s)\n", vorla::kProductName, vorla::kVersion,
                  vorla::whisper_library_version().c_str());
      return 0;
    }
    std::fprintf(
        stderr,
        "vorla: unknown argument '%s'\nusage: vorla [--version] | vorla transcribe FILE ...\n",
        argv[i]);
    return 2;
  }

  auto log = vorla::logger("vorla_lib");
  log->info("{} {} starting", vorla::kProductName, vorla::kVersion);
  log->debug("speech library: {}; {}", vorla::whisper_library_version(),
             vorla::whisper_system_info());
  return vorla::run(argv[0]);
}
