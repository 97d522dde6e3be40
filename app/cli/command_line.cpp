#include "app/cli/command_line.h"

#include <cstdlib>

#include "app/cli/transcribe_command.h"
#include "app/version.h"
#include "core/util/log.h"
#include "engine/whisper/whisper_info.h"

namespace vorla {
namespace {

constexpr std::string_view kSynopsis =
    "bruk: vorla [--help | --version]\n"
    "      vorla transcribe FIL [valg]\n";

constexpr std::string_view kHelp =
    "\n"
    "Uten argumenter starter Vorla som skrivebordsprogram med ikon i systemkurven.\n"
    "\n"
    "  --help       vis denne hjelpen\n"
    "  --version    vis versjonen\n"
    "  transcribe   transkriber en lydfil (se vorla transcribe --help)\n"
    "\n";

bool is_help(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

int run_transcribe(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                   const EnvLookup& env) {
  // A command's output is its text or its one-line error; logs only when asked for.
  setenv("SPDLOG_LEVEL", "off", 0);
  configure_logging_from_environment();
  return run_transcribe_command(args, out, err, env);
}

}  // namespace

std::optional<int> run_command_line(std::span<const std::string_view> args, std::ostream& out,
                                    std::ostream& err, const EnvLookup& env) {
  if (args.empty())
    return std::nullopt;
  const std::string_view first = args.front();
  if (first == "transcribe")
    return run_transcribe(args.subspan(1), out, err, env);
  if (!is_help(first) && first != "--version") {
    err << "vorla: ukjent argument «" << first << "»\n" << kSynopsis;
    return EXIT_CODE_USAGE;
  }
  if (args.size() > 1) {
    err << "vorla: uventet argument «" << args[1] << "»\n" << kSynopsis;
    return EXIT_CODE_USAGE;
  }
  if (is_help(first))
    out << kSynopsis << kHelp << EXIT_CODES_HELP;
  else
    out << kProductName << " " << kVersion << " (" << whisper_library_version() << ")\n";
  return EXIT_CODE_SUCCESS;
}

}  // namespace vorla
