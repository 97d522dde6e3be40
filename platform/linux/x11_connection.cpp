#include "platform/linux/x11_connection.h"

#include <map>
#include <mutex>

namespace vorla {

// Xlib reports errors through process-wide handlers. Ours handle the connections made
// here and hand every other one to whatever handler was installed before.
struct X11ErrorRouting {
  std::mutex mutex;
  std::map<Display*, X11Connection*> connections;
  XErrorHandler previous_error_handler = nullptr;
  XIOErrorHandler previous_io_error_handler = nullptr;

  static X11ErrorRouting& instance() {
    static X11ErrorRouting routing;
    return routing;
  }

  void add(X11Connection* connection) {
    static std::once_flag installed;
    std::call_once(installed, [this] {
      previous_error_handler = XSetErrorHandler(&on_error);
      previous_io_error_handler = XSetIOErrorHandler(&on_io_error);
    });
    std::lock_guard lock(mutex);
    connections[connection->display_] = connection;
    XSetIOErrorExitHandler(connection->display_, &on_io_error_exit, nullptr);
  }

  // After XCloseDisplay, so that errors while closing are still ours; by then another
  // connection may have been opened at the same address.
  void remove(X11Connection* connection, Display* closed) {
    std::lock_guard lock(mutex);
    auto it = connections.find(closed);
    if (it != connections.end() && it->second == connection)
      connections.erase(it);
  }

  X11Connection* find(Display* display) {
    std::lock_guard lock(mutex);
    auto it = connections.find(display);
    return it == connections.end() ? nullptr : it->second;
  }

  // Called on the thread that uses the connection, so its fields need no lock.
  static int on_error(Display* display, XErrorEvent* event) {
    auto& routing = instance();
    X11Connection* connection = routing.find(display);
    if (connection == nullptr)
      return routing.previous_error_handler ? routing.previous_error_handler(display, event) : 0;
    if (connection->first_error_.empty()) {
      char text[256] = {};
      XGetErrorText(display, event->error_code, text, sizeof text);
      connection->first_error_ = text;
    }
    return 0;
  }

  // Returning lets Xlib carry on to the exit handler below instead of ending the process.
  static int on_io_error(Display* display) {
    auto& routing = instance();
    if (X11Connection* connection = routing.find(display)) {
      connection->lost_ = true;
      return 0;
    }
    return routing.previous_io_error_handler ? routing.previous_io_error_handler(display) : 0;
  }

  static void on_io_error_exit(Display*, void*) {}
};

Result<std::unique_ptr<X11Connection>> X11Connection::open(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (display == nullptr)
    return fail("cannot open the X display " +
                (display_name.empty() ? std::string(XDisplayName(nullptr)) : display_name));
  std::unique_ptr<X11Connection> connection(new X11Connection(display));
  X11ErrorRouting::instance().add(connection.get());
  return connection;
}

X11Connection::~X11Connection() {
  XCloseDisplay(display_);
  X11ErrorRouting::instance().remove(this, display_);
}

bool X11Connection::lost() const {
  return lost_;
}

Result<void> X11Connection::sync(std::string_view what) {
  XSync(display_, False);
  if (lost_)
    return fail(std::string(what), Error("the X server has gone away"));
  if (first_error_.empty())
    return {};
  return fail(std::string(what), Error(std::exchange(first_error_, {})));
}

}  // namespace vorla
