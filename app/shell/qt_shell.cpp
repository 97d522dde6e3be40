/*
 * Turns the core's calls into work on the Qt windows. Actions are posted through ui_, and the
 * posted code checks the window pointers when it runs, since a window may be gone by then.
 * Questions about screens are answered from screens_, a copy guarded by a mutex and renewed at
 * construction, on screen changes and after the overlay window is shown. The constructor settles
 * once which kind of overlay is in use, and show_overlay follows that choice.
 */
#include "app/shell/qt_shell.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdlib>

#include "app/shell/bridge.h"
#include "app/shell/main_window.h"
#include "app/shell/overlay_window.h"
#include "app/shell/screens.h"
#include "app/shell/wayland/wayland_overlay.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger shell_log{"vorla_lib::shell"};

// The screen whose physical area holds `position`, else the primary screen.
std::optional<Monitor> monitor_at(PhysicalPosition position) {
  // The far edges are exclusive: with two screens 1920 wide side by side, x = 1919 is on the first
  // and x = 1920 on the second. Signed 64-bit sums also suit screens left of the origin, where
  // -1920 + 1920 gives 0.
  for (const QScreen* screen : QGuiApplication::screens()) {
    const Monitor monitor = monitor_of(*screen);
    if (position.x >= monitor.x && position.y >= monitor.y &&
        position.x < monitor.x + static_cast<std::int64_t>(monitor.width) &&
        position.y < monitor.y + static_cast<std::int64_t>(monitor.height)) {
      return monitor;
    }
  }
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    return monitor_of(*primary);
  return std::nullopt;
}

}  // namespace

QtShell::QtShell(MainWindow& main, OverlayWindow& overlay, std::vector<Bridge*> bridges)
    : main_(&main), overlay_(&overlay), bridges_(bridges.begin(), bridges.end()), ui_(main) {
  if (QGuiApplication::platformName().startsWith("wayland")) {
    if (auto layer = WaylandOverlay::connect()) {
      // The shell may end on another thread; the overlay's timers and notifiers end with
      // the windows, on this one.
      layer->setParent(&main);
      // The main window is now the parent and deletes the overlay. layer_overlay_ is a QPointer,
      // which turns null when that happens.
      layer_overlay_ = layer.release();
      overlay_kind_ = OverlayKind::Layer;
    } else {
      overlay_kind_ = OverlayKind::None;
      shell_log->info(
          "the overlay is not shown: this compositor offers no layer shell, and a window "
          "would take the keyboard focus");
    }
  }
  refresh_screens();
  watch_screens();
}

// The connections use the main window as their context, so they end with it. A screen plugged in
// later gets the same three connections as those present at the start.
void QtShell::watch_screens() {
  auto* app = qGuiApp;
  const auto refresh = [this] { refresh_screens(); };
  const auto watch = [this, refresh](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, main_, refresh);
    QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, main_, refresh);
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, main_, refresh);
  };
  for (QScreen* screen : QGuiApplication::screens())
    watch(screen);
  QObject::connect(app, &QGuiApplication::screenAdded, main_, [refresh, watch](QScreen* screen) {
    watch(screen);
    refresh();
  });
  QObject::connect(app, &QGuiApplication::screenRemoved, main_, refresh);
  QObject::connect(app, &QGuiApplication::primaryScreenChanged, main_, refresh);
}

void QtShell::refresh_screens() {
  Screens now;
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    now.primary = monitor_of(*primary);
  if (overlay_) {
    if (const QScreen* screen = overlay_->screen()) {
      now.overlay_monitor = monitor_of(*screen);
      const QSize size = overlay_->frameGeometry().size();
      // Qt gives sizes in logical pixels, the core wants physical ones: 260 × 60 at a ratio of 1.5
      // becomes 390 × 90.
      const double scale = screen->devicePixelRatio();
      now.overlay_size = PhysicalSize{
          .width = static_cast<std::uint32_t>(std::lround(size.width() * scale)),
          .height = static_cast<std::uint32_t>(std::lround(size.height() * scale)),
      };
    }
  }
  // Qt is asked before the lock is taken, so a reader on another thread waits no longer than the
  // assignment takes.
  std::lock_guard lock(screens_mutex_);
  screens_ = std::move(now);
}

QtShell::Screens QtShell::screens() const {
  std::lock_guard lock(screens_mutex_);
  return screens_;
}

void QtShell::emit_event(std::string_view name, std::string payload_json) {
  // The name is copied because the caller's view may be gone by the time the posted work runs.
  ui_.post([this, name = std::string(name), payload_json = std::move(payload_json)] {
    if (layer_overlay_)
      layer_overlay_->apply_event(name, payload_json);
    const QString event = QString::fromStdString(name);
    const QString payload = QString::fromStdString(payload_json);
    for (const auto& bridge : bridges_) {
      if (bridge)
        bridge->send_event(event, payload);
    }
  });
}

std::optional<Monitor> QtShell::primary_monitor() const {
  return screens().primary;
}

std::optional<Monitor> QtShell::overlay_current_monitor() const {
  return screens().overlay_monitor;
}

std::optional<PhysicalSize> QtShell::overlay_outer_size() const {
  return screens().overlay_size;
}

void QtShell::show_overlay(std::optional<PhysicalPosition> position) {
  ui_.post([this, position] {
    // The position is not used for a layer overlay, and the next check then returns because the
    // kind is not Window.
    if (overlay_kind_ == OverlayKind::Layer && layer_overlay_)
      layer_overlay_->show();  // it places itself
    if (overlay_kind_ != OverlayKind::Window || !overlay_)
      return;
    // With no position, or no screen to convert it for, the window is shown wherever it last was.
    if (position) {
      if (const auto monitor = monitor_at(*position))
        overlay_->move(logical_position(*position, *monitor));
    }
    overlay_->show_passively();
    // The move may have put the overlay on another screen, and none of the watched signals reports
    // that.
    refresh_screens();
  });
}

void QtShell::hide_overlay() {
  ui_.post([this] {
    if (layer_overlay_)
      layer_overlay_->hide();
    if (overlay_)
      overlay_->hide();
  });
}

void QtShell::show_main_window() {
  ui_.post([this] {
    if (main_)
      main_->bring_forward();
  });
}

void QtShell::exit(int code) {
  shell_log->info("exiting with code {}", code);
  // A failed post means that the event loop is over and cannot deliver the exit, so the process is
  // ended from here.
  if (!ui_.post([code] { QCoreApplication::exit(code); }))
    std::exit(code);
}

void QtShell::restart() {
  shell_log->info("restarting");
  // Set before the exit is posted, so whoever looks at the flag after the loop ends finds it set.
  restart_requested_.store(true);
  if (!ui_.post([] { QCoreApplication::exit(0); }))
    shell_log->error("cannot restart: the event loop has ended");
}

}  // namespace vorla
