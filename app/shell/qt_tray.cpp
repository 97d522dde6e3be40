/*
 * Builds the tray icon and its menu from the TRAY_MENU table and lets other threads change them
 * through queued work. A click goes from the menu's triggered signal to handle_tray_click, with
 * the action's object name as the id. Changes come the other way: each QtTray setter posts a
 * lambda with a guarded pointer, which is checked when the lambda runs.
 */
#include "app/shell/qt_tray.h"

#include <QPixmap>

#include "app/shell/tray_images.h"

namespace vorla {

// menu_ is declared before icon_, so it is already constructed when it becomes the icon's parent.
TrayIcon::TrayIcon(TrayActions actions)
    : icon_(new QSystemTrayIcon(&menu_)), actions_(std::move(actions)) {
  for (const TrayMenuEntry& entry : TRAY_MENU) {
    // An empty id marks a separator, which gets no place in items_.
    if (entry.id.empty()) {
      menu_.addSeparator();
      continue;
    }
    QAction* action = menu_.addAction(QString::fromUtf8(entry.text.data(), entry.text.size()));
    action->setObjectName(QString::fromUtf8(entry.id.data(), entry.id.size()));
    action->setEnabled(entry.enabled);
    items_.emplace(entry.id, action);
  }
  QObject::connect(&menu_, &QMenu::triggered, [this](QAction* action) {
    handle_tray_click(action->objectName().toStdString(), actions_);
  });
  // A left click opens the menu too; there is no other click action.
  QObject::connect(icon_, &QSystemTrayIcon::activated,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Trigger)
                       menu_.popup(QCursor::pos());
                   });
  icon_->setIcon(QPixmap::fromImage(draw_tray_image(TrayImage::Ring)));
  icon_->setToolTip("Vorla");
  icon_->setContextMenu(&menu_);
  icon_->show();
}

std::shared_ptr<TrayHandles> TrayIcon::handles() const {
  // item() gives null for an unknown id, so TRAY_MENU has to keep entries with these three ids.
  return std::make_shared<QtTray>(*icon_, *item("status"), *item("pause"), *item("update"));
}

QAction* TrayIcon::item(std::string_view id) const {
  const auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

QtTray::QtTray(QSystemTrayIcon& icon, QAction& status, QAction& pause, QAction& update)
    : icon_(&icon), status_(&status), pause_(&pause), update_(&update), ui_(icon) {}

void QtTray::set_image(TrayImage image) {
  // The lambda copies the guarded pointer instead of `this`, so it doesn't need this QtTray when
  // it runs. QPixmap belongs to the UI thread, so the image is drawn inside.
  ui_.post([icon = icon_, image] {
    if (icon)
      icon->setIcon(QPixmap::fromImage(draw_tray_image(image)));
  });
}

void QtTray::set_tooltip(const std::string& text) {
  ui_.post([icon = icon_, text = QString::fromStdString(text)] {
    if (icon)
      icon->setToolTip(text);
  });
}

void QtTray::set_status_text(const std::string& text) {
  ui_.post([status = status_, text = QString::fromStdString(text)] {
    if (status)
      status->setText(text);
  });
}

void QtTray::set_pause_item(const std::string& text, bool enabled) {
  // Text and enabled state travel in one job, so no other queued work comes between them.
  ui_.post([pause = pause_, text = QString::fromStdString(text), enabled] {
    if (!pause)
      return;
    pause->setText(text);
    pause->setEnabled(enabled);
  });
}

void QtTray::set_update_text(const std::string& text) {
  ui_.post([update = update_, text = QString::fromStdString(text)] {
    if (update)
      update->setText(text);
  });
}

void QtTray::disable_pause_item() {
  ui_.post([pause = pause_] {
    if (pause)
      pause->setEnabled(false);
  });
}

}  // namespace vorla
