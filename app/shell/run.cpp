#include "app/shell/run.h"

#include <fmt/format.h>

#include <QApplication>
#include <cstdio>

#include "app/shell/app_origin.h"
#include "app/shell/chromium_flags.h"
#include "app/shell/desktop.h"
#include "app/shell/qt_shell.h"
#include "app/state/data_folder.h"
#include "app/version.h"
#include "core/settings/settings_file.h"
#include "core/util/data_file.h"
#include "core/util/log.h"

namespace vorla {
namespace {

const auto& lib_log() {
  static const auto logger = vorla::logger("vorla_lib");
  return logger;
}

// SEAM(commands): until the command table is wired to the application state, every window
// command is answered as unknown.
void answer_as_unknown(std::string_view name, std::string_view, CommandReply reply) {
  reply(fail(fmt::format("unknown command {}", name)));
}

// The start-up hook: runs once on the UI thread before the event loop delivers events.
Result<std::unique_ptr<Desktop>> start_up() {
  // A Linux desktop gives a tray program no dock entry, so there is no accessory mode to ask
  // for; the main window is a normal window only while it is shown.
  auto data_folder = create_data_folder(process_env);
  if (!data_folder)
    return std::unexpected(data_folder.error());
  lib_log()->info("data folder {}", data_folder->string());
  DataFile settings_file(*data_folder / "settings.json");
  const bool onboarded = read_settings_file(settings_file).onboarded;

  auto desktop = std::make_unique<Desktop>(answer_as_unknown);
  const std::shared_ptr<QtShell> shell = desktop->shell();
  desktop->build_tray(TrayActions{
      // SEAM(state): the pause switch of the application state.
      .toggle_pause = [] {},
      // Without an updater there is never an update to install: open the settings page,
      // where the update card looks for one itself.
      .update =
          [shell] {
            shell->show_main_window();
            shell->emit_event("navigate", "\"general\"");
          },
      .show_main_window = [shell] { shell->show_main_window(); },
      .exit = [shell](int code) { shell->exit(code); },
  });

  if (!onboarded)
    shell->show_main_window();
  return desktop;
}

}  // namespace

int run(char* program) {
  drop_remote_debugging_flags();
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

  auto desktop = start_up();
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
