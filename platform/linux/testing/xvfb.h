#pragma once

#include <sys/types.h>

#include <string>

#include "core/util/error.h"

namespace vorla::testing {

// An X server of the caller's own (Xvfb) on a display number the server picks itself,
// stopped when this object goes.
class XvfbServer {
 public:
  static Result<XvfbServer> start();

  XvfbServer(XvfbServer&& other) noexcept;
  XvfbServer& operator=(XvfbServer&&) = delete;
  ~XvfbServer();

  // ":N"
  const std::string& display_name() const { return display_name_; }

  // Ends the server now; its clients see the display go away.
  void stop();

 private:
  XvfbServer(pid_t pid, std::string display_name)
      : pid_(pid), display_name_(std::move(display_name)) {}

  pid_t pid_;
  std::string display_name_;
};

}  // namespace vorla::testing
