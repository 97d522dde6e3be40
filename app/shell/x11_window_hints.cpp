/*
 * Sets two window manager properties on a Qt window directly through XCB. The property names are
 * first turned into atoms, which are kept for later calls; then both lists are written and the
 * requests sent off.
 */
#include "app/shell/x11_window_hints.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace vorla {
namespace {

// Waits for the server's answer. The 0 has the server create an atom it does not know yet;
// XCB_ATOM_NONE stands for a failed request.
xcb_atom_t intern(xcb_connection_t* connection, std::string_view name) {
  const auto cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr)
    return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  // XCB leaves the reply to its caller, so the atom is copied out before the memory is freed.
  std::free(reply);
  return atom;
}

// Building this costs six round trips to the server, one for each name.
struct OverlayAtoms {
  explicit OverlayAtoms(xcb_connection_t* connection)
      : desktop(intern(connection, "_NET_WM_DESKTOP")),
        state(intern(connection, "_NET_WM_STATE")),
        states{
            intern(connection, "_NET_WM_STATE_STICKY"),
            intern(connection, "_NET_WM_STATE_ABOVE"),
            intern(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
            intern(connection, "_NET_WM_STATE_SKIP_PAGER"),
        } {}

  xcb_atom_t desktop;
  xcb_atom_t state;
  std::array<xcb_atom_t, 4> states;
};

}  // namespace

void mark_as_overlay_for_x11(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr)
    return;
  xcb_connection_t* connection = x11->connection();
  // The program keeps one X connection for its whole life, so the atoms never change.
  static const OverlayAtoms atoms(connection);
  // winId() creates the native window if there is none yet, so this works before the first show.
  const auto id = static_cast<xcb_window_t>(window.winId());

  const std::uint32_t all_desktops = 0xFFFFFFFFu;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms.desktop, XCB_ATOM_CARDINAL, 32,
                      1, &all_desktops);
  // Qt merges its own states into this list when it maps the window.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms.state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(atoms.states.size()), atoms.states.data());
  // XCB buffers requests; without the flush the properties might not reach the server until later.
  xcb_flush(connection);
}

}  // namespace vorla
