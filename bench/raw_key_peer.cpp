/*
 * Opens its own X connection, asks the root window for raw key presses, and then either blocks
 * until one arrives or empties the queue. The connection made in open() lives until the destructor
 * closes it, and both waiting and draining read from its single event queue.
 */
#include "bench/raw_key_peer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace vorla::bench {

struct RawKeyPeer::Connection {
  Display* display;
  int opcode;
};

std::unique_ptr<RawKeyPeer> RawKeyPeer::open(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr)
    return nullptr;
  int opcode, event, error;
  XQueryExtension(display, "XInputExtension", &opcode, &event, &error);
  int major = 2, minor = 2;
  XIQueryVersion(display, &major, &minor);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  // The round trip makes the server handle the selection before open() returns, so a key pressed
  // right afterwards is not missed.
  XSync(display, False);
  return std::unique_ptr<RawKeyPeer>(
      new RawKeyPeer(std::make_unique<Connection>(Connection{display, opcode})));
}

RawKeyPeer::RawKeyPeer(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

RawKeyPeer::~RawKeyPeer() {
  XCloseDisplay(connection_->display);
}

void RawKeyPeer::wait_for_press() {
  while (true) {
    XEvent event;
    XNextEvent(connection_->display, &event);
    if (event.xcookie.type == GenericEvent && event.xcookie.extension == connection_->opcode &&
        event.xcookie.evtype == XI_RawKeyPress)
      return;
  }
}

void RawKeyPeer::drain() {
  // Brings in events the server has already sent, so that the loop below discards those too.
  XSync(connection_->display, False);
  while (XPending(connection_->display) > 0) {
    XEvent event;
    XNextEvent(connection_->display, &event);
  }
}

}  // namespace vorla::bench
