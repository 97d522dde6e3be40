#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <cstdint>
#include <functional>

#include "app/shell/wayland/overlay_painter.h"

namespace vorla {

// The appearance for the desktop portal's colour scheme: 2 prefers light; 1 prefers dark
// and 0 says nothing, where the web interface's dark appearance is the default.
Appearance appearance_for_color_scheme(std::uint32_t value);

// Follows the colour scheme the desktop prefers, as the desktop portal tells it
// (org.freedesktop.appearance color-scheme). Dark until the portal answers, and while no
// portal does. Asks without waiting, on the thread that made it.
class ColorSchemeWatch final : public QObject {
  Q_OBJECT

 public:
  // `changed` hears every change of appearance().
  ColorSchemeWatch(QDBusConnection bus, std::function<void(Appearance)> changed);

  Appearance appearance() const { return appearance_; }

 private slots:
  // SettingChanged(namespace, key, value), taken whole: a slot of QDBusVariant would hear
  // nothing until that type had been used elsewhere.
  void on_setting_changed(const QDBusMessage& message);

 private:
  void take(const QVariant& value);

  std::function<void(Appearance)> changed_;
  Appearance appearance_ = Appearance::Dark;
  bool heard_change_ = false;  // a change signalled before the first answer is newer
};

}  // namespace vorla
