/*
 * Runs ColorSchemeWatch against a fake portal on a private D-Bus daemon. The fixture opens two
 * connections to it, one that plays the portal and one handed to the watch. The tests run the
 * event loop until an expected callback arrives, or for a fixed time when none should. Callbacks
 * are collected in heard_, which shows the order of the changes as well as their number.
 */
#include "app/shell/wayland/color_scheme.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/wayland/testing/event_loop.h"
#include "platform/linux/portal/testing/portal_bus.h"

namespace vorla {
namespace {

const QString PORTAL = "org.freedesktop.portal.Desktop";
const QString PORTAL_PATH = "/org/freedesktop/portal/desktop";
const QString SETTINGS = "org.freedesktop.portal.Settings";

// Answers the portal's Read call from `scheme`. As a virtual object it gets the raw messages for
// its path, so no adaptor or introspection data is needed.
class FakeSettings final : public QDBusVirtualObject {
 public:
  // Empty stands for a portal that does not know the setting; Read then gets an error.
  std::optional<uint> scheme;

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // False tells QtDBus that the message was not handled here.
    if (message.interface() != SETTINGS || message.member() != "Read")
      return false;
    const QList<QVariant> arguments = message.arguments();
    // value() gives an invalid QVariant for a missing argument, so a call with too few ends in the
    // error too.
    if (!scheme || arguments.value(0) != "org.freedesktop.appearance" ||
        arguments.value(1) != "color-scheme") {
      connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found"));
      return true;
    }
    // Read wraps the value in a second variant.
    const QDBusVariant inner(QVariant::fromValue(*scheme));
    connection.send(
        message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
    return true;
  }
};

class ColorSchemeWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // bus_ is null when the daemon did not start, and the address is read through it below.
    ASSERT_TRUE(bus_) << "no dbus-daemon";
    const QString address = QString::fromStdString(bus_->address());
    portal_ = QDBusConnection::connectToBus(address, "portal");
    client_ = QDBusConnection::connectToBus(address, "client");
    ASSERT_TRUE(portal_.isConnected());
    ASSERT_TRUE(client_.isConnected());
  }

  // Drops the names, so that the next test's connectToBus opens new connections rather than
  // getting these back.
  void TearDown() override {
    QDBusConnection::disconnectFromBus("portal");
    QDBusConnection::disconnectFromBus("client");
  }

  // The object is registered before the name, so whoever finds the service also finds Read
  // answered.
  void offer_portal() {
    ASSERT_TRUE(portal_.registerVirtualObject(PORTAL_PATH, &settings_));
    ASSERT_TRUE(portal_.registerService(PORTAL));
  }

  // One variant goes around the value, as in the portal's signal; Read's reply has two.
  void signal_change(const QString& group, const QString& key, uint value) {
    QDBusMessage signal = QDBusMessage::createSignal(PORTAL_PATH, SETTINGS, "SettingChanged");
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    ASSERT_TRUE(portal_.send(signal));
  }

  QCoreApplication& app_ = testing::test_core_app();  // before the bus's daemon and clients
  std::unique_ptr<testing::PrivateBus> bus_ = testing::PrivateBus::start().value_or(nullptr);
  // Unconnected until SetUp, as QDBusConnection has no default constructor.
  QDBusConnection portal_{""};
  QDBusConnection client_{""};
  FakeSettings settings_;
  std::vector<Appearance> heard_;
};

TEST(AppearanceForColorScheme, IsLightOnlyWhenTheDesktopPrefersLight) {
  EXPECT_EQ(appearance_for_color_scheme(0), Appearance::Dark) << "no preference";
  EXPECT_EQ(appearance_for_color_scheme(1), Appearance::Dark);
  EXPECT_EQ(appearance_for_color_scheme(2), Appearance::Light);
  EXPECT_EQ(appearance_for_color_scheme(7), Appearance::Dark) << "unknown";
}

TEST_F(ColorSchemeWatchTest, TakesThePortalsAnswer) {
  for (const uint scheme : {0u, 1u, 2u}) {
    settings_.scheme = scheme;
    // The portal stays registered through the loop, and a second registration would fail. Later
    // rounds only change `scheme`, which each new watch asks for.
    if (scheme == 0)
      offer_portal();
    heard_.clear();
    ColorSchemeWatch watch(client_, [&](Appearance appearance) { heard_.push_back(appearance); });
    EXPECT_EQ(watch.appearance(), Appearance::Dark) << "until the portal answers";
    if (scheme == 2) {
      EXPECT_TRUE(testing::run_events_until([&] { return !heard_.empty(); }));
      EXPECT_EQ(heard_, std::vector{Appearance::Light});
      EXPECT_EQ(watch.appearance(), Appearance::Light);
    } else {
      // A callback that should not come cannot be waited for, so the loop runs for a fixed time.
      testing::run_events_for(std::chrono::milliseconds(200));
      EXPECT_TRUE(heard_.empty()) << scheme << ": dark is no change";
      EXPECT_EQ(watch.appearance(), Appearance::Dark) << scheme;
    }
  }
}

TEST_F(ColorSchemeWatchTest, FollowsChangesOfTheColourSchemeOnly) {
  settings_.scheme = 2;
  offer_portal();
  ColorSchemeWatch watch(client_, [&](Appearance appearance) { heard_.push_back(appearance); });
  // Waits for Read's answer first: a signal that overtook it would make the watch ignore the
  // answer, and the count would differ.
  ASSERT_TRUE(testing::run_events_until([&] { return heard_.size() == 1; }));

  signal_change("org.freedesktop.appearance", "color-scheme", 1);
  EXPECT_TRUE(testing::run_events_until([&] { return heard_.size() == 2; }));
  EXPECT_EQ(watch.appearance(), Appearance::Dark);

  signal_change("org.freedesktop.appearance", "accent-color", 2);
  signal_change("org.gnome.desktop.interface", "color-scheme", 2);
  signal_change("org.freedesktop.appearance", "color-scheme", 2);
  EXPECT_TRUE(testing::run_events_until([&] { return heard_.size() == 3; }));
  EXPECT_EQ(heard_, (std::vector{Appearance::Light, Appearance::Dark, Appearance::Light}))
      << "other settings change nothing";
}

TEST_F(ColorSchemeWatchTest, StaysDarkWithoutAPortalOrTheSetting) {
  {
    ColorSchemeWatch watch(client_, [&](Appearance appearance) { heard_.push_back(appearance); });
    testing::run_events_for(std::chrono::milliseconds(200));
    EXPECT_EQ(watch.appearance(), Appearance::Dark) << "no portal on the bus";
  }
  offer_portal();  // without the setting
  {
    ColorSchemeWatch watch(client_, [&](Appearance appearance) { heard_.push_back(appearance); });
    testing::run_events_for(std::chrono::milliseconds(200));
    EXPECT_EQ(watch.appearance(), Appearance::Dark) << "a portal without the setting";
  }
  // An unconnected bus makes the constructor return before it asks, so no event loop is needed
  // here.
  ColorSchemeWatch unconnected(QDBusConnection("nowhere"),
                               [&](Appearance appearance) { heard_.push_back(appearance); });
  EXPECT_EQ(unconnected.appearance(), Appearance::Dark);
  // Covers all three watches, as heard_ is not cleared between them.
  EXPECT_TRUE(heard_.empty());
}

}  // namespace
}  // namespace vorla
