/*
 * Turns the portal's numeric colour scheme into an Appearance and reports when it changes. The
 * constructor subscribes to the change signal and sends one asynchronous Read; both paths end in
 * take(), which unwraps the value, maps it and calls back only on a real change.
 */
#include "app/shell/wayland/color_scheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace vorla {
namespace {

const QString PORTAL = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PORTAL_PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SETTINGS = QStringLiteral("org.freedesktop.portal.Settings");
const QString APPEARANCE = QStringLiteral("org.freedesktop.appearance");
const QString COLOR_SCHEME = QStringLiteral("color-scheme");

// Read wraps the value in a second variant; a signal's value comes in one.
QVariant unwrapped(QVariant value) {
  // A loop, so that Read's double wrapping and a signal's single one both come down to the bare
  // number.
  while (value.canConvert<QDBusVariant>())
    value = qvariant_cast<QDBusVariant>(value).variant();
  return value;
}

}  // namespace

Appearance appearance_for_color_scheme(std::uint32_t value) {
  return value == 2 ? Appearance::Light : Appearance::Dark;
}

ColorSchemeWatch::ColorSchemeWatch(QDBusConnection bus, std::function<void(Appearance)> changed)
    : changed_(std::move(changed)) {
  if (!bus.isConnected())
    return;
  // Subscribed before Read is sent, so a change made while the answer is under way is not missed.
  bus.connect(PORTAL, PORTAL_PATH, SETTINGS, QStringLiteral("SettingChanged"), this,
              SLOT(on_setting_changed(QDBusMessage)));
  QDBusMessage read =
      QDBusMessage::createMethodCall(PORTAL, PORTAL_PATH, SETTINGS, QStringLiteral("Read"));
  read << APPEARANCE << COLOR_SCHEME;
  // A child of this object, so it goes with the watch if no answer has come by then.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    // No portal, or one that does not know the setting: the default stays.
    if (reply.isError() || heard_change_)
      return;
    take(reply.value().variant());
  });
}

void ColorSchemeWatch::on_setting_changed(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  if (arguments.size() != 3 || arguments[0].toString() != APPEARANCE ||
      arguments[1].toString() != COLOR_SCHEME) {
    return;
  }
  heard_change_ = true;
  take(arguments[2]);
}

void ColorSchemeWatch::take(const QVariant& value) {
  const QVariant scheme = unwrapped(value);
  bool ok = false;
  const uint number = scheme.toUInt(&ok);
  // A value that is no number leaves the appearance as it was.
  if (!ok)
    return;
  const Appearance next = appearance_for_color_scheme(number);
  // Dark is the start value, so a first answer of 0 or 1 calls nobody.
  if (next == appearance_)
    return;
  appearance_ = next;
  if (changed_)
    changed_(next);
}

}  // namespace vorla
