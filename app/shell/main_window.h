#pragma once

#include <QWebEngineView>
#include <functional>

namespace vorla {

// The window with the settings and the introduction: "Vorla", 760 × 560, at least 640 × 480.
// Closing it only hides it; the program goes on in the tray. Without a tray it is the only
// way in, and closing it quits instead.
class MainWindow final : public QWebEngineView {
 public:
  MainWindow();

  // Shows the window, restores it if minimised and gives it the keyboard focus.
  void bring_forward();

  // From now on a close request hides the window and calls `quit`.
  void quit_when_closed(std::function<void()> quit);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> quit_;  // empty while closing only hides
};

}  // namespace vorla
