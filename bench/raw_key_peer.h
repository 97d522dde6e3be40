#pragma once

#include <memory>
#include <string>

namespace vorla::bench {

// The least a program can do to see a key: a bare Xlib client with XInput2 raw key events
// on the root window, the peer of the hotkey listener.
class RawKeyPeer {
 public:
  static std::unique_ptr<RawKeyPeer> open(const std::string& display_name);
  ~RawKeyPeer();

  // Blocks until the next raw key press arrives.
  void wait_for_press();
  // Drops whatever has queued up.
  void drain();

 private:
  struct Connection;
  explicit RawKeyPeer(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace vorla::bench
