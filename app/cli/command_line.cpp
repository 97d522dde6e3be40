/*
 * Turns the arguments of a start into an exit code, or into nothing when there are none, so that
 * the caller goes on to the desktop program. The first word decides: "transcribe" hands the rest
 * to its own parser, a hotkey command goes to the running program through the control folder, and
 * help and version are printed here. Answers go to `out` and complaints to `err`, where a usage
 * mistake also gets the synopsis.
 */
#include "app/cli/command_line.h"

#include <cstdlib>

#include "app/cli/transcribe_command.h"
#include "app/control/control_socket.h"
#include "app/version.h"
#include "core/util/log.h"
#include "engine/whisper/whisper_info.h"

namespace vorla {
namespace {

constexpr std::string_view kSynopsis =
    "bruk: vorla [--help | --version]\n"
    "      vorla transcribe FIL [valg]\n"
    "      vorla press | release | toggle\n";

constexpr std::string_view kHelp =
    "\n"
    "Uten argumenter starter Vorla som skrivebordsprogram med ikon i systemkurven.\n"
    "\n"
    "  --help       vis denne hjelpen\n"
    "  --version    vis versjonen\n"
    "  transcribe   transkriber en lydfil (se vorla transcribe --help)\n"
    "  press        som å trykke ned hurtigtasten i Vorla som kjører\n"
    "  release      som å slippe hurtigtasten\n"
    "  toggle       start en diktering, eller avslutt den som pågår\n"
    "\n"
    "Knytt press og release (eller toggle) til en tastatursnarvei i skrivebordets\n"
    "innstillinger der Vorla ikke kan lytte etter hurtigtasten selv.\n"
    "\n";

bool is_help(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

int run_transcribe(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                   const EnvLookup& env) {
  // A command's output is its text or its one-line error; logs only when asked for.
  setenv("SPDLOG_LEVEL", "off", 0);
  // Has to come after setenv, whose last argument 0 leaves a SPDLOG_LEVEL the user has already set
  // as it is.
  configure_logging_from_environment();
  return run_transcribe_command(args, out, err, env);
}

// "press", "release" or "toggle": hands the command to the running program.
int run_control(ControlCommand command, std::ostream& err, const EnvLookup& env) {
  const auto folder = control_folder(env);
  // Without a control folder there is nowhere to send the command, so that case is folded into
  // NotRunning and ends with the same message and code 1.
  const auto sent = folder ? send_control_command(*folder, command)
                           : std::unexpected(ControlFailure{ControlFailure::Kind::NotRunning, {}});
  if (sent)
    return EXIT_CODE_SUCCESS;
  switch (sent.error().kind) {
    case ControlFailure::Kind::NotRunning:
      err << "vorla: Vorla kjører ikke.\n";
      break;
    case ControlFailure::Kind::NoAnswer:
      err << "vorla: Vorla svarer ikke.\n";
      break;
    case ControlFailure::Kind::Refused:
      // Unlike the two fixed messages above, these words come with the error, such as the running
      // program's reason for not dictating yet.
      err << "vorla: " << sent.error().message << "\n";
      break;
  }
  return EXIT_CODE_FAILURE;
}

}  // namespace

std::optional<int> run_command_line(std::span<const std::string_view> args, std::ostream& out,
                                    std::ostream& err, const EnvLookup& env) {
  if (args.empty())
    return std::nullopt;
  const std::string_view first = args.front();
  if (first == "transcribe")
    return run_transcribe(args.subspan(1), out, err, env);
  // "show" is not offered: a plain second start shows the window.
  const auto control = parse_control_command(first);
  // Show does parse as a control command, but is let through to the unknown-argument branch below,
  // so `vorla show` ends with code 2.
  if (control && *control != ControlCommand::Show) {
    if (args.size() > 1) {
      err << "vorla: uventet argument «" << args[1] << "»\n" << kSynopsis;
      return EXIT_CODE_USAGE;
    }
    return run_control(*control, err, env);
  }
  // Judged before the number of arguments, so `--helpme --debug` complains about --helpme. Past
  // this check `first` is a help word or --version.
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
