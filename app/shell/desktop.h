#pragma once

#include <QObject>
#include <memory>

#include "app/commands/command_handler.h"
#include "app/shell/main_window.h"
#include "app/shell/overlay_window.h"
#include "app/tray/tray_menu.h"

class QWebEngineProfile;

namespace vorla {

class QtShell;
class TrayIcon;

// Everything the program shows: the two windows with their pages, and later the tray.
// Lives on the UI thread until the event loop has ended.
class Desktop {
 public:
  // Both windows start hidden, their pages loading; `commands` answers their calls.
  explicit Desktop(CommandHandler commands);
  ~Desktop();

  // The core's way to the desktop, usable from any thread.
  std::shared_ptr<QtShell> shell() const { return shell_; }

  // Builds the tray icon and its menu and shows the icon.
  TrayIcon& build_tray(TrayActions actions);

  // For a desktop without a tray: closing the main window ends the program as the tray's
  // quit item would.
  void quit_when_main_window_closes();

 private:
  QObject web_root_;  // owns the web profile, which must outlive the pages
  QWebEngineProfile& profile_;
  MainWindow main_;
  OverlayWindow overlay_;
  std::shared_ptr<QtShell> shell_;
  std::unique_ptr<TrayIcon> tray_;
};

}  // namespace vorla
