/*
 * Checks how the two Qt windows are set up and how the main window answers a request to close,
 * without showing either of them. The close events are sent straight to the window, so no window
 * manager takes part.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>

#include "app/shell/main_window.h"
#include "app/shell/overlay_window.h"
#include "app/shell/testing/test_app.h"

namespace vorla {
namespace {

TEST(MainWindow, IsANormalVorlaWindowThatHidesWhenClosed) {
  test_app();
  MainWindow window;
  EXPECT_EQ(window.windowTitle(), "Vorla");
  EXPECT_EQ(window.size(), QSize(760, 560));
  EXPECT_EQ(window.minimumSize(), QSize(640, 480));
  EXPECT_FALSE(window.isVisible()) << "hidden until the core shows it";

  // Showing starts the web engine, which the end-to-end test covers; here the close
  // request alone.
  QCloseEvent close;
  // sendEvent returns after the window has handled the event. A QCloseEvent starts out accepted,
  // so finding it not accepted means that the window refused it.
  QCoreApplication::sendEvent(&window, &close);
  EXPECT_FALSE(close.isAccepted()) << "closing never ends the window";
  EXPECT_FALSE(window.isVisible());
}

TEST(MainWindow, WithoutATrayClosingItQuits) {
  test_app();
  MainWindow window;
  int quits = 0;
  window.quit_when_closed([&] { ++quits; });
  QCloseEvent close;
  QCoreApplication::sendEvent(&window, &close);
  // The callback has run by the time sendEvent returns; the test runs no event loop for it.
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(close.isAccepted()) << "the orderly end closes the window";
  EXPECT_FALSE(window.isVisible());
}

TEST(OverlayWindow, IsAFixedFramelessTopWindowThatNeverTakesTheFocus) {
  test_app();
  OverlayWindow overlay;
  const Qt::WindowFlags flags = overlay.windowFlags();
  // Qt::Tool is made of several bits, and testFlag is true when all of them are set.
  for (const Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::NoDropShadowWindowHint,
                                    Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus}) {
    EXPECT_TRUE(flags.testFlag(flag)) << flag;
  }
  EXPECT_TRUE(overlay.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(overlay.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(overlay.minimumSize(), QSize(260, 60));
  EXPECT_EQ(overlay.maximumSize(), QSize(260, 60)) << "not resizable";
  EXPECT_FALSE(overlay.isVisible());
  EXPECT_EQ(overlay.focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace vorla
