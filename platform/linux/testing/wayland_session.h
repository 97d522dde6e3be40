#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/util/child_process.h"
#include "core/util/error.h"

namespace vorla::testing {

// A headless Wayland compositor of the caller's own, in a runtime folder of its own, ended
// (with every program started in it) when this object goes. sway refuses to run as root,
// so when the tests run as root the compositor runs as the user nobody (65534); the
// caller, root, still reaches its sockets.
class WaylandSession {
 public:
  // sway offers the wlr layer shell, weston does not.
  enum class Compositor { Sway, Weston };

  // Starts the compositor and waits until it accepts clients; sway also until its output
  // is up.
  static Result<std::unique_ptr<WaylandSession>> start(Compositor compositor);

  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // The output's size in pixels: 1280 × 800.
  static constexpr int OUTPUT_WIDTH = 1280;
  static constexpr int OUTPUT_HEIGHT = 800;

  // The absolute path of the Wayland socket, a display name for wl_display_connect.
  const std::string& wayland_display() const { return wayland_display_; }
  const std::filesystem::path& runtime_dir() const { return runtime_dir_; }
  // sway's IPC socket; empty for weston.
  const std::string& sway_socket() const { return sway_socket_; }

  // Runs `arguments` (a program searched in PATH, then its arguments) in the session's
  // environment to its end, as the test's own user: its standard output. Fails when it
  // fails or takes longer than a few seconds.
  Result<std::string> run(const std::vector<std::string>& arguments) const;
  // An IPC message to sway, `swaymsg -r -t <type>`: the JSON answer.
  Result<std::string> sway(const std::string& type) const;
  // Runs a sway command, such as "output HEADLESS-1 disable"; fails when sway refuses it.
  Result<void> sway_command(const std::string& command) const;

  // Starts `arguments` in the session, as the test's own user; it runs until the session
  // ends.
  Result<void> launch(const std::vector<std::string>& arguments);

  // What the compositor wrote, for a failing test's message.
  std::string compositor_log() const;

 private:
  WaylandSession() = default;

  // Starts `arguments` in a process group of its own, ended with the session.
  Result<void> spawn(const std::vector<std::string>& arguments,
                     const EnvironmentChanges& extra_environment, bool as_nobody);
  // The session's variables in place of the caller's.
  EnvironmentChanges environment() const;

  std::filesystem::path folder_;
  std::filesystem::path runtime_dir_;
  std::string wayland_display_;
  std::string sway_socket_;
  std::vector<ChildProcess> children_;  // the compositor first
};

}  // namespace vorla::testing
