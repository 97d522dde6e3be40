#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/shell/wayland/testing/event_loop.h"
#include "platform/linux/testing/wayland_session.h"

namespace vorla::testing {

// The session's screen as grim sees it; a null image when grim fails.
inline QImage screenshot(const WaylandSession& session) {
  const auto ppm = session.run({"grim", "-t", "ppm", "-"});
  if (!ppm)
    return {};
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(ppm->data()), static_cast<int>(ppm->size()),
                     "PPM");
  return image.convertToFormat(QImage::Format_RGB32);
}

// Where the overlay's top-left corner lies on the session's output at a whole `scale`,
// in pixels: centred, 72 points above the bottom.
inline QPoint overlay_origin(QSize overlay, int scale) {
  const int width = WaylandSession::OUTPUT_WIDTH / scale;
  const int height = WaylandSession::OUTPUT_HEIGHT / scale;
  return QPoint((width - overlay.width()) / 2, height - 72 - overlay.height()) * scale;
}

// The largest difference of a colour channel between `screen` and `picture` (premultiplied
// ARGB32, in device pixels) laid over `before` at `origin`.
inline int difference_from_overlay(const QImage& screen, const QImage& before,
                                   const QImage& picture, QPoint origin) {
  if (screen.isNull() || screen.size() != before.size())
    return 255;
  int largest = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb under = before.pixel(origin + QPoint(x, y));
      const QRgb seen = screen.pixel(origin + QPoint(x, y));
      const int alpha = qAlpha(source[x]);
      const auto over = [&](int top, int bottom) { return top + bottom * (255 - alpha) / 255; };
      largest = std::max({largest, std::abs(qRed(seen) - over(qRed(source[x]), qRed(under))),
                          std::abs(qGreen(seen) - over(qGreen(source[x]), qGreen(under))),
                          std::abs(qBlue(seen) - over(qBlue(source[x]), qBlue(under)))});
    }
  }
  return largest;
}

// The largest difference of a colour channel between two screens within `area`.
inline int difference_within(const QImage& screen, const QImage& before, QRect area) {
  if (screen.isNull() || screen.size() != before.size())
    return 255;
  int largest = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb a = screen.pixel(x, y);
      const QRgb b = before.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
    }
  }
  return largest;
}

// The session's screen once it has stopped changing (a window just mapped may not have
// been drawn yet): the second of two screenshots in a row that are alike, taken within five
// seconds; a null image when the screen never settles.
inline QImage settled_screenshot(const WaylandSession& session) {
  QImage last = screenshot(session);
  QImage settled;
  run_events_until([&] {
    QImage now = screenshot(session);
    if (!now.isNull() && difference_within(now, last, now.rect()) == 0)
      settled = now;
    last = std::move(now);
    return !settled.isNull();
  });
  return settled;
}

// The app id of the view that has the keyboard focus in sway's tree, and how many views
// there are.
struct SwayViews {
  std::optional<std::string> focused;
  int count = 0;
};

inline SwayViews sway_views(const WaylandSession& session) {
  SwayViews views;
  const auto tree = session.sway("get_tree");
  if (!tree)
    return views;
  const auto visit = [&](const auto& self, const nlohmann::json& node) -> void {
    const bool view = node.contains("app_id") || node.contains("window_properties");
    if (view) {
      ++views.count;
      if (node.value("focused", false))
        views.focused = node["app_id"].is_string() ? node["app_id"].get<std::string>() : "";
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
      if (node.contains(children)) {
        for (const auto& child : node[children])
          self(self, child);
      }
    }
  };
  visit(visit, nlohmann::json::parse(*tree, nullptr, false));
  return views;
}

}  // namespace vorla::testing
