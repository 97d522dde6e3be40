#pragma once

#include <QWebEngineView>

namespace vorla {

// The window with the settings and the introduction: "Vorla", 760 × 560, at least 640 × 480.
// Closing it only hides it; the program goes on in the tray.
class MainWindow final : public QWebEngineView {
 public:
  MainWindow();

  // Shows the window, restores it if minimised and gives it the keyboard focus.
  void bring_forward();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace vorla
