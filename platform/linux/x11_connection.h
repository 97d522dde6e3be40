#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// A connection to an X display of our own, used by one thread. Protocol errors on it
// are kept for sync() instead of ending the process, and a server that goes away marks
// it lost instead of ending the process.
class X11Connection {
 public:
  // An empty name means the DISPLAY of the environment.
  static Result<std::unique_ptr<X11Connection>> open(const std::string& display_name);
  ~X11Connection();

  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  int fd() const { return ConnectionNumber(display_); }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

  // The server has gone away; every further request is ignored.
  bool lost() const;

  // Waits until the server has handled every request so far. Fails with `what` and the
  // first protocol error since the last sync, or when the server is gone.
  Result<void> sync(std::string_view what);

 private:
  explicit X11Connection(Display* display) : display_(display) {}

  friend struct X11ErrorRouting;
  Display* display_;
  bool lost_ = false;
  std::string first_error_;
};

}  // namespace vorla
