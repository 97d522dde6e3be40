#include "app/shell/run.h"

#include <QApplication>
#include <cstdio>

#include "app/commands/command_thread.h"
#include "app/commands/commands.h"
#include "app/shell/app_origin.h"
#include "app/shell/chromium_flags.h"
#include "app/shell/desktop.h"
#include "app/shell/qt_shell.h"
#include "app/state/data_folder.h"
#include "app/state/dictation.h"
#include "app/state/real_desktop_services.h"
#include "app/state/real_setup_services.h"
#include "app/state/setup.h"
#include "app/state/status_control.h"
#include "app/tray/qt_tray.h"
#include "app/version.h"
#include "core/util/log.h"
#include "core/util/thread.h"
#include "platform/audio/portaudio_capture_host.h"

namespace vorla {
namespace {

const auto& lib_log() {
  static const auto logger = vorla::logger("vorla_lib");
  return logger;
}

// Shows the main window on its settings page, where the update card looks for an update
// itself: this build has no updater to install one from the tray.
void open_update_card(QtShell& shell) {
  shell.show_main_window();
  shell.emit_event("navigate", "\"general\"");
}

TrayActions tray_actions(const std::shared_ptr<AppState>& state,
                         const std::shared_ptr<QtShell>& shell) {
  return TrayActions{
      .toggle_pause =
          [state] {
            set_paused(state, !std::holds_alternative<status::Paused>(current_status(*state)));
          },
      .update = [shell] { open_update_card(*shell); },
      .show_main_window = [shell] { shell->show_main_window(); },
      .exit = [shell](int code) { shell->exit(code); },
  };
}

// The start-up hook: runs once on the UI thread before the event loop delivers events.
// Window commands that need the state are refused until it is in `managed`.
Result<std::unique_ptr<Desktop>> start_up(const std::shared_ptr<ManagedState>& managed,
                                          const std::shared_ptr<DesktopServices>& services) {
  // A Linux desktop gives a tray program no dock entry, so there is no accessory mode to ask
  // for; the main window is a normal window only while it is shown.
  auto data_folder = create_data_folder(process_env);
  if (!data_folder)
    return std::unexpected(data_folder.error());
  lib_log()->info("data folder {}", data_folder->string());

  auto commands = serve_commands_on_thread(make_command_handler({managed, services}));
  if (!commands)
    return std::unexpected(commands.error());
  auto desktop = std::make_unique<Desktop>(std::move(*commands));
  const std::shared_ptr<QtShell> shell = desktop->shell();

  auto state = std::make_shared<AppState>(AppStateParts{
      .shell = shell,
      .audio = spawn_audio_thread(make_portaudio_capture_host()),
      .paths = AppPaths::inside(*data_folder),
      .setup_services = std::make_shared<RealSetupServices>(),
      .desktop = services,
  });
  state->tray.store(desktop->build_tray(tray_actions(state, shell)).handles());
  managed->store(state);

  const bool onboarded = state->settings.current().onboarded;
  if (auto hotkeys =
          spawn_named_thread("vorla-hotkey-events", [state] { hotkey_event_loop(state); });
      !hotkeys) {
    return fail("could not start the hotkey thread", hotkeys.error());
  }
  start_setup(state);

  if (!onboarded)
    shell->show_main_window();
  return desktop;
}

}  // namespace

int run(char* program) {
  apply_engine_flags();
  register_app_scheme();
  QCoreApplication::setApplicationName(kProductName);
  QCoreApplication::setApplicationVersion(kVersion);
  QCoreApplication::setOrganizationDomain("ravo.no");
  QGuiApplication::setDesktopFileName(kBundleIdentifier);

  // Qt and its web engine see no command-line switches of ours, so none can turn on
  // debugging or change the engine's behaviour.
  int qt_argc = 1;
  char* qt_argv[] = {program, nullptr};
  QApplication app(qt_argc, qt_argv);
  QApplication::setQuitOnLastWindowClosed(false);

  auto desktop =
      start_up(std::make_shared<ManagedState>(), std::make_shared<RealDesktopServices>());
  if (!desktop) {
    std::fprintf(stderr, "error while building Vorla: %s\n", desktop.error().display().c_str());
    return 1;
  }
  lib_log()->info("{} {} running", kProductName, kVersion);
  const int code = QApplication::exec();
  lib_log()->info("event loop ended with code {}", code);
  return code;
}

}  // namespace vorla
