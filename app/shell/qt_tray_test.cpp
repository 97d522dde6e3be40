/*
 * Checks the drawn tray images pixel by pixel, then the menu's entries, the routing of clicks and
 * the changes sent from other threads. The fixture's TrayIcon has four actions that append to
 * clicks_, so a test triggers a menu item and reads which action ran. Changes sent through the
 * handles take effect only once processEvents() has run the queue, so the tests call it before
 * they look for the result.
 */
#include "app/shell/qt_tray.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <thread>

#include "app/shell/testing/test_app.h"
#include "app/shell/tray_images.h"
#include "app/state/refresh_tray.h"

namespace vorla {
namespace {

int alpha_at(const QImage& image, int x, int y) {
  return qAlpha(image.pixel(x, y));
}

TEST(TrayImages, DrawBlackShapesCentredInPixelsSixToThirtySeven) {
  struct Case {
    TrayImage image;
    bool centre;   // (22, 22)
    bool between;  // (22, 12): inside the ring, outside the dot
    bool ring;     // (22, 7): on the ring's stroke
  };
  const Case cases[] = {
      {TrayImage::Ring, false, false, true},
      {TrayImage::Disc, true, true, true},
      {TrayImage::RingAndDot, true, false, true},
  };
  for (const auto& c : cases) {
    const QImage image = draw_tray_image(c.image);
    const int id = static_cast<int>(c.image);
    ASSERT_EQ(image.size(), QSize(44, 44));
    EXPECT_TRUE(image.hasAlphaChannel());
    // Alpha above 200 counts as drawn and anything lower as empty, so faint edge pixels don't
    // count. RingAndDot, for example, is drawn at the centre, empty 10 pixels above it and drawn
    // again 15 pixels above it.
    EXPECT_EQ(alpha_at(image, 22, 22) > 200, c.centre) << id;
    EXPECT_EQ(alpha_at(image, 22, 12) > 200, c.between) << id;
    EXPECT_EQ(alpha_at(image, 22, 7) > 200, c.ring) << id;
    for (int x = 0; x < 44; ++x) {
      for (int y = 0; y < 44; ++y) {
        const QRgb pixel = image.pixel(x, y);
        // Columns and rows 6 to 37 form a 32-pixel box, which leaves a margin of 6 pixels on each
        // side of the 44-pixel image (0 to 5 and 38 to 43).
        const bool outside_box = x < 6 || x > 37 || y < 6 || y > 37;
        if (outside_box) {
          EXPECT_EQ(qAlpha(pixel), 0) << id << " at " << x << "," << y;
        }
        if (qAlpha(pixel) > 0) {
          // The OR of the three channels is 0 only when each of them is 0.
          EXPECT_EQ(qRed(pixel) | qGreen(pixel) | qBlue(pixel), 0) << "black only";
        }
      }
    }
    // Symmetric about the box's centre: left and right edges, top and bottom edges.
    EXPECT_EQ(alpha_at(image, 6, 22), alpha_at(image, 37, 22)) << id;
    EXPECT_EQ(alpha_at(image, 22, 6), alpha_at(image, 22, 37)) << id;
    // Two empty edges would pass the symmetry checks as well, so this one asks for something drawn
    // in the box's first column.
    EXPECT_GT(alpha_at(image, 6, 22), 100) << id << " reaches pixel 6";
  }
}

class QtTrayTest : public ::testing::Test {
 protected:
  // Qt needs its application object before a widget such as the tray's menu is made, so test_app()
  // comes first.
  QtTrayTest() {
    test_app();
    tray_ = std::make_unique<TrayIcon>(TrayActions{
        .toggle_pause = [this] { clicks_.push_back("pause"); },
        .update = [this] { clicks_.push_back("update"); },
        .show_main_window = [this] { clicks_.push_back("settings"); },
        .exit = [this](int code) { clicks_.push_back("exit " + std::to_string(code)); },
    });
  }

  // Declared before tray_ and so destroyed after it: the tray's actions append to this vector.
  std::vector<std::string> clicks_;
  std::unique_ptr<TrayIcon> tray_;
};

TEST_F(QtTrayTest, BuildsTheSevenEntriesInOrder) {
  struct Entry {
    std::string id;  // empty for a separator
    std::string text;
    bool enabled;
  };
  const std::vector<Entry> expected = {
      {"status", "Laster talemodell", false},
      {"pause", "Pause lytting", false},
      {"", "", false},
      {"update", "Se etter oppdatering", true},
      {"settings", "Innstillinger…", true},
      {"", "", false},
      {"quit", "Avslutt Vorla", true},
  };
  // Qt lists separators among a menu's actions, so five items and two separators give seven.
  const QList<QAction*> actions = tray_->icon().contextMenu()->actions();
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const QAction& action = *actions[static_cast<qsizetype>(i)];
    const Entry& entry = expected[i];
    EXPECT_EQ(action.isSeparator(), entry.id.empty()) << i;
    if (entry.id.empty())
      continue;
    EXPECT_EQ(action.objectName().toStdString(), entry.id);
    EXPECT_EQ(action.text().toStdString(), entry.text);
    EXPECT_EQ(action.isEnabled(), entry.enabled) << entry.id;
  }
  EXPECT_EQ(tray_->icon().toolTip(), "Vorla");
  EXPECT_FALSE(tray_->icon().icon().isNull());
}

TEST_F(QtTrayTest, RoutesMenuClicksByItemId) {
  tray_->item("settings")->trigger();
  tray_->item("quit")->trigger();
  tray_->item("update")->trigger();
  // The pause item starts disabled, and trigger() does nothing on a disabled action.
  tray_->item("pause")->setEnabled(true);
  tray_->item("pause")->trigger();
  EXPECT_EQ(clicks_, (std::vector<std::string>{"settings", "exit 0", "update", "pause"}));
}

TEST_F(QtTrayTest, CarriesChangesFromAnyThreadOverToTheUiThread) {
  const std::shared_ptr<TrayHandles> handles = tray_->handles();
  // join() ensures that the work is queued before the next check, while this thread, the UI
  // thread, has not yet run its events.
  std::thread([handles] { refresh_tray(*handles, status::Paused{}, false); }).join();
  // Nothing changes before the UI thread has run the queued work.
  EXPECT_EQ(tray_->item("pause")->text(), "Pause lytting");
  QCoreApplication::processEvents();
  EXPECT_EQ(tray_->item("status")->text(), "Pause");
  EXPECT_EQ(tray_->item("pause")->text(), "Fortsett");
  EXPECT_TRUE(tray_->item("pause")->isEnabled());
  EXPECT_EQ(tray_->icon().toolTip(), "Vorla: Pause");

  std::thread([handles] {
    show_tray_message(*handles, "Laster ned oppdatering, 40 %");
    set_update_item(*handles, "0.4.0");
  }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(tray_->item("status")->text(), "Laster ned oppdatering, 40 %");
  // The first round left this item enabled, so the message must have disabled it.
  EXPECT_FALSE(tray_->item("pause")->isEnabled());
  EXPECT_EQ(tray_->item("update")->text(), "Oppdater til 0.4.0");
  EXPECT_TRUE(tray_->item("update")->isEnabled());
}

// The state may hold the tray's handles after the tray is gone; what it sends then, or sent
// just before, is dropped, and a menu item that is gone is left alone.
TEST(QtTrayHandlesTest, HandlesOutliveTheTrayQuietly) {
  test_app();
  auto icon = std::make_unique<QSystemTrayIcon>();
  QAction status;
  QAction update;
  auto pause = std::make_unique<QAction>();
  // Made from separate objects instead of a TrayIcon, so that the test can destroy the pause item
  // and the icon one at a time.
  QtTray tray(*icon, status, *pause, update);

  pause.reset();
  tray.set_pause_item("Fortsett", true);
  tray.set_status_text("Pause");
  QCoreApplication::processEvents();
  EXPECT_EQ(status.text().toStdString(), "Pause") << "the items still there still change";

  tray.set_status_text("Klar");
  // "Klar" is still queued when the icon goes. The status and update items live on, yet their
  // texts must stay as they were: the dispatcher was made with the icon, and work posted before or
  // after the icon's end is dropped with it.
  icon.reset();
  tray.set_status_text("Tar opp");
  tray.set_update_text("Oppdater til 0.4.0");
  QCoreApplication::processEvents();
  EXPECT_EQ(status.text().toStdString(), "Pause");
  EXPECT_EQ(update.text().toStdString(), "");
}

}  // namespace
}  // namespace vorla
