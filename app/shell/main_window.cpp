#include "app/shell/main_window.h"

#include <QCloseEvent>

namespace vorla {

MainWindow::MainWindow() {
  setWindowTitle("Vorla");
  resize(760, 560);
  setMinimumSize(640, 480);
}

void MainWindow::bring_forward() {
  show();
  if (isMinimized())
    setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

void MainWindow::quit_when_closed(std::function<void()> quit) {
  quit_ = std::move(quit);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window lives until the program ends, whichever way it is closed.
  event->ignore();
  hide();
  if (quit_)
    quit_();
}

}  // namespace vorla
