#pragma once

#include <string>

#include "core/util/child_process.h"
#include "core/util/error.h"

namespace vorla::testing {

// An X server of the caller's own (Xvfb) on a display number the server picks itself,
// stopped when this object goes.
class XvfbServer {
 public:
  static Result<XvfbServer> start();

  XvfbServer(XvfbServer&& other) noexcept = default;
  XvfbServer& operator=(XvfbServer&&) = delete;
  ~XvfbServer() { stop(); }

  // ":N"
  const std::string& display_name() const { return display_name_; }

  // Ends the server now; its clients see the display go away.
  void stop();

 private:
  XvfbServer(ChildProcess server, std::string display_name)
      : server_(std::move(server)), display_name_(std::move(display_name)) {}

  ChildProcess server_;
  std::string display_name_;
};

}  // namespace vorla::testing
