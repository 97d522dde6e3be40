#include "app/shell/run.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <cstdio>
#include <cstring>

#include "app/cli/exit_codes.h"
#include "app/commands/command_thread.h"
#include "app/commands/commands.h"
#include "app/control/control_socket.h"
#include "app/shell/app_origin.h"
#include "app/shell/chromium_flags.h"
#include "app/shell/desktop.h"
#include "app/shell/qt_shell.h"
#include "app/shell/qt_tray.h"
#include "app/shell/quit_signals.h"
#include "app/shell/start_again.h"
#include "app/state/data_folder.h"
#include "app/state/dictation.h"
#include "app/state/real_desktop_services.h"
#include "app/state/real_setup_services.h"
#include "app/state/setup.h"
#include "app/state/shut_down.h"
#include "app/state/status_control.h"
#include "app/updater/update_check.h"
#include "app/updater/update_item.h"
#include "app/version.h"
#include "core/update/update_configuration.h"
#include "core/util/forking_thread.h"
#include "core/util/log.h"
#include "core/util/program_folder.h"
#include "core/util/thread.h"
#include "core/util/worker_threads.h"
#include "platform/audio/portaudio_capture_host.h"
#include "platform/desktop_session.h"

namespace vorla {
namespace {

constinit TargetLogger lib_log{"vorla_lib"};

TrayActions tray_actions(const std::shared_ptr<AppState>& state,
                         const std::shared_ptr<Updates>& updates, WorkerThreads& update_work,
                         const std::shared_ptr<QtShell>& shell) {
  return TrayActions{
      .toggle_pause =
          [state] {
            set_paused(state, !std::holds_alternative<status::Paused>(current_status(*state)));
          },
      .update = [state, updates, &update_work] { on_update_item(state, updates, update_work); },
      .show_main_window = [shell] { shell->show_main_window(); },
      .exit = [shell](int code) { shell->exit(code); },
  };
}

// What runs while the event loop does.
struct Running {
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<JoiningThread> command_thread;
  // Serves the command line's press, release, toggle and show.
  std::unique_ptr<JoiningThread> control_thread;
  std::shared_ptr<QtShell> shell;
  std::shared_ptr<AppState> state;
  std::unique_ptr<JoiningThread> hotkey_events;
  // The update check and install that the window or the tray asked for.
  std::unique_ptr<WorkerThreads> update_work;
};

// The updater of the program that runs from `executable`. Its downloads end once a stop
// is requested on `stop`.
std::shared_ptr<Updates> make_updates(const std::filesystem::path& executable,
                                      std::stop_token stop) {
  const auto program_folder = installed_program_folder(executable);
  if (!program_folder)
    lib_log->info("not an installed copy ({}): updates are found but not installed",
                  executable.string());
  return std::make_shared<Updates>(make_update_facility({
                                       .endpoint = update_endpoint(),
                                       .public_key = update_public_key(),
                                       .current_version = kVersion,
                                       .program_folder = program_folder,
                                       .download = {.stop = std::move(stop)},
                                   }),
                                   kVersion);
}

// Answers the command line: the hotkey's events go where the hotkey's own go.
ControlInstance::Handler control_handler(const std::shared_ptr<AppState>& state,
                                         const std::shared_ptr<QtShell>& shell) {
  return [state, shell](ControlCommand command) -> Result<void> {
    if (command == ControlCommand::Show) {
      shell->show_main_window();
      return {};
    }
    const auto commands = state->hotkey_commands.get();
    const HotkeyEvent event = command == ControlCommand::Press     ? HotkeyEvent::Pressed
                              : command == ControlCommand::Release ? HotkeyEvent::Released
                                                                   : HotkeyEvent::Toggled;
    if (!commands || !commands->send(event))
      return fail("Vorla er ikke klar for diktering ennå.");
    return {};
  };
}

// The start-up hook: runs once on the UI thread before the event loop delivers events.
// Window commands that need the state are refused until it is in `managed`, and the
// update commands until the update store is in `managed_updates`.
Result<Running> start_up(const std::shared_ptr<ManagedState>& managed,
                         const std::shared_ptr<ManagedUpdates>& managed_updates,
                         const std::shared_ptr<DesktopServices>& services,
                         const std::filesystem::path& executable,
                         std::optional<ControlInstance>& control) {
  // A Linux desktop gives a tray program no dock entry, so there is no accessory mode to ask
  // for; the main window is a normal window only while it is shown.
  const std::filesystem::path data_folder = VORLA_TRY(create_data_folder(process_env));
  lib_log->info("data folder {}", data_folder.string());

  auto update_work = std::make_unique<WorkerThreads>("vorla-update");
  auto commands = VORLA_TRY(serve_commands_on_thread(
      make_command_handler({managed, services, managed_updates, update_work.get()})));
  auto desktop = std::make_unique<Desktop>(std::move(commands.handler));
  const std::shared_ptr<QtShell> shell = desktop->shell();

  auto runners = AppRunners::start(real_clock());
  if (!runners)
    return fail("could not start the background threads", runners.error());
  const std::stop_token setup_stop = runners->setup->stop_token();
  auto state = std::make_shared<AppState>(AppStateParts{
      .shell = shell,
      .audio = spawn_audio_thread(make_portaudio_capture_host()),
      .paths = AppPaths::inside(data_folder),
      .setup_services = std::make_shared<RealSetupServices>(setup_stop),
      .desktop = services,
      .runners = std::move(*runners),
  });
  const auto updates = make_updates(executable, update_work->stop_token());
  state->tray.store(
      desktop->build_tray(tray_actions(state, updates, *update_work, shell)).handles());
  managed->store(state);
  managed_updates->store(updates);

  // Without a tray the main window is the only way to the settings and to quitting.
  const bool has_tray = QSystemTrayIcon::isSystemTrayAvailable();
  if (!has_tray) {
    lib_log->warn(
        "no system tray: the main window opens at every start and closing it quits Vorla");
    desktop->quit_when_main_window_closes();
  }

  const bool onboarded = state->settings.current().onboarded;
  auto hotkey_events = JoiningThread::start(
      "vorla-hotkey-events", [state](std::stop_token stop) { hotkey_event_loop(state, stop); });
  if (!hotkey_events)
    return fail("could not start the hotkey thread", hotkey_events.error());
  std::unique_ptr<JoiningThread> control_thread;
  if (control) {
    auto serving = control->serve(control_handler(state, shell));
    if (!serving)
      return fail("could not start the control thread", serving.error());
    control_thread = std::move(*serving);
  }
  start_setup(state);
  start_update_checks(updates, state);

  if (!onboarded || !has_tray)
    shell->show_main_window();
  return Running{
      .desktop = std::move(desktop),
      .command_thread = std::move(commands.thread),
      .control_thread = std::move(control_thread),
      .shell = shell,
      .state = std::move(state),
      .hotkey_events = std::move(*hotkey_events),
      .update_work = std::move(update_work),
  };
}

// Ends the program as the tray's quit item does: for a quit signal, the event loop stops.
void quit_on_signal(int signal) {
  lib_log->info("received {}, quitting", strsignal(signal));
  QCoreApplication::exit(0);
}

// Logs each thread of ours that is still running; by the end of end_orderly there is none
// but the one that forks children, which lives as long as the process.
void log_threads_left() {
  std::vector<std::string> left;
  for (std::string& name : thread_names()) {
    if (name.starts_with("vorla-") && name != CHILD_FORKING_THREAD_NAME)
      left.push_back(std::move(name));
  }
  if (!left.empty())
    lib_log->warn("threads still running at the end: {}", fmt::join(left, ", "));
}

// The orderly end after the event loop, in this order: the windows and the tray close, so
// no command or click comes any more, and the command and control threads end; the hotkey
// thread ends, so no dictation begins; the update check and install that were asked for end
// (their downloads stop); the state's runners stop (AppRunners::stop; setup downloads
// stop); the language-model server, which a setup run may just have started, stops; last,
// with the state, the audio thread.
void end_orderly(Running running) {
  running.desktop.reset();
  running.command_thread.reset();
  running.control_thread.reset();
  running.hotkey_events.reset();
  running.update_work->stop();
  lib_log->info("stopped vorla-update");
  running.state->runners.stop();
  shut_down(*running.state);
  running.state.reset();
  log_threads_left();
}

// This run as the user's one running program, reachable from the command line: its
// control instance, or nothing where the command line cannot reach it. When another run
// holds the place, that one shows its window and this one ends with the returned code.
std::variant<std::optional<ControlInstance>, int> claim_single_instance() {
  const auto folder = control_folder(process_env);
  if (!folder) {
    lib_log->warn("the command line cannot reach this program: {}", folder.error().display());
    return std::nullopt;
  }
  auto claimed = ControlInstance::claim(*folder);
  if (claimed)
    return std::move(*claimed);
  if (const Error* error = std::get_if<Error>(&claimed.error())) {
    lib_log->warn("the command line cannot reach this program: {}", error->display());
    return std::nullopt;
  }
  if (auto shown = send_control_command(*folder, ControlCommand::Show); !shown) {
    std::fprintf(stderr, "vorla: Vorla kjører allerede, men svarer ikke.\n");
    return EXIT_CODE_FAILURE;
  }
  lib_log->info("{} is already running and shows its window", kProductName);
  return EXIT_CODE_SUCCESS;
}

// Qt on the session's own display server: on Wayland natively, not through Xwayland.
// A platform the environment names (offscreen, or xcb for Xwayland) is left as it is.
DesktopSession choose_session() {
  const SessionChoice choice = choose_desktop_session(process_env);
  lib_log->info("{} session ({})", desktop_session_name(choice.session), choice.reason);
  setenv("QT_QPA_PLATFORM", std::string(qt_platform_for(choice.session)).c_str(), 0);
  if (const auto platform = process_env("QT_QPA_PLATFORM");
      platform && *platform != qt_platform_for(choice.session))
    lib_log->info("the windows use Qt's {} platform, as QT_QPA_PLATFORM says", *platform);
  return choice.session;
}

}  // namespace

int run(int argc, char** argv) {
  // Read now: an update replaces the file, and the kernel's link then names the old one.
  const std::filesystem::path executable = running_executable();
  auto claimed = claim_single_instance();
  if (const int* code = std::get_if<int>(&claimed))
    return *code;
  std::optional<ControlInstance> control = std::move(std::get<0>(claimed));
  const DesktopSession session = choose_session();
  apply_engine_flags();
  register_app_scheme();
  QCoreApplication::setApplicationName(kProductName);
  QCoreApplication::setApplicationVersion(kVersion);
  QCoreApplication::setOrganizationDomain("ravo.no");
  QGuiApplication::setDesktopFileName(kBundleIdentifier);

  // Qt and its web engine see no command-line switches of ours, so none can turn on
  // debugging or change the engine's behaviour.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication app(qt_argc, qt_argv);
  QApplication::setQuitOnLastWindowClosed(false);

  auto quit_signals = QuitSignals::install(quit_on_signal);
  if (!quit_signals) {
    std::fprintf(stderr, "error while building Vorla: %s\n",
                 quit_signals.error().display().c_str());
    return 1;
  }
  auto running = start_up(std::make_shared<ManagedState>(), std::make_shared<ManagedUpdates>(),
                          std::make_shared<RealDesktopServices>(session), executable, control);
  if (!running) {
    std::fprintf(stderr, "error while building Vorla: %s\n", running.error().display().c_str());
    return 1;
  }
  lib_log->info("{} {} running", kProductName, kVersion);
  const int code = QApplication::exec();
  lib_log->info("event loop ended with code {}", code);
  const bool restart = running->shell->restart_requested();
  end_orderly(std::move(*running));
  if (restart)
    return start_again(executable, std::span(argv, argc));
  lib_log->info("{} ended", kProductName);
  return code;
}

}  // namespace vorla
