#pragma once

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <map>
#include <memory>
#include <string>

#include "app/shell/ui_dispatcher.h"
#include "app/tray/tray_handles.h"
#include "app/tray/tray_menu.h"

namespace vorla {

// The tray icon with its menu. Made and destroyed on the UI thread, where it stays for the
// life of the program; other threads reach it through its handles().
class TrayIcon {
 public:
  explicit TrayIcon(TrayActions actions);

  // Thread-safe handles for the state's tray slot.
  std::shared_ptr<TrayHandles> handles() const;

  // The menu item with `id`, or null.
  QAction* item(std::string_view id) const;
  QSystemTrayIcon& icon() { return *icon_; }

 private:
  QMenu menu_;
  QSystemTrayIcon* icon_;  // owned by menu_
  std::map<std::string, QAction*, std::less<>> items_;
  TrayActions actions_;
};

// TrayHandles over Qt: each change is queued to the UI thread; the caller never waits.
class QtTray final : public TrayHandles {
 public:
  QtTray(QSystemTrayIcon& icon, QAction& status, QAction& pause, QAction& update);

  void set_image(TrayImage image) override;
  void set_tooltip(const std::string& text) override;
  void set_status_text(const std::string& text) override;
  void set_pause_item(const std::string& text, bool enabled) override;
  void set_update_text(const std::string& text) override;
  void disable_pause_item() override;

 private:
  QPointer<QSystemTrayIcon> icon_;
  QPointer<QAction> status_;
  QPointer<QAction> pause_;
  QPointer<QAction> update_;
  UiDispatcher ui_;
};

}  // namespace vorla
