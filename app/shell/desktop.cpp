/*
 * Builds the two windows on one shared web profile, loads a page into each, and hands both windows
 * and their bridges to the shell that the core talks to.
 */
#include "app/shell/desktop.h"

#include <QWebEnginePage>

#include "app/shell/qt_shell.h"
#include "app/shell/qt_tray.h"
#include "app/shell/web_content.h"

namespace vorla {

Desktop::Desktop(CommandHandler commands) : profile_(make_app_profile(web_root_)) {
  Bridge& main_bridge = load_app_page(main_, profile_, "main", commands);
  Bridge& overlay_bridge = load_app_page(overlay_, profile_, "overlay", commands);
  overlay_.page()->setBackgroundColor(Qt::transparent);
  shell_ = std::make_shared<QtShell>(main_, overlay_,
                                     std::vector<Bridge*>{&main_bridge, &overlay_bridge});
}

// Defined here because the header just forward-declares TrayIcon, and unique_ptr needs the
// complete type to delete it.
Desktop::~Desktop() = default;

TrayIcon& Desktop::build_tray(TrayActions actions) {
  tray_ = std::make_unique<TrayIcon>(std::move(actions));
  return *tray_;
}

void Desktop::quit_when_main_window_closes() {
  // The callback holds its own reference to the shell, so it stays valid for as long as the window
  // keeps it.
  main_.quit_when_closed([shell = shell_] { shell->exit(0); });
}

}  // namespace vorla
