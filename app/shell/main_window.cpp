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

void MainWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

}  // namespace vorla
