#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/audio/capture_host.h"

namespace vorla {

// What a fake stream does once started, in order.
struct FakeStreamError {
  std::string description;
};
// The device delivers nothing for this long (real time), as between a real device's buffers.
struct FakeStreamPause {
  std::chrono::milliseconds duration;
};
using FakeStreamEvent =
    std::variant<std::vector<float>, std::vector<std::int16_t>, FakeStreamError, FakeStreamPause>;

// An in-memory capture facility for tests. Each started stream plays its script of buffers
// and errors on a thread of its own, as a device would, then stays quiet until closed.
// Every step can be made to fail.
class FakeCaptureHost final : public CaptureHost {
 public:
  struct Setup {
    bool has_device = true;
    Result<StreamConfig> config = StreamConfig{48000, 1, SampleFormat::F32};
    std::optional<std::string> build_error;
    std::optional<std::string> start_error;
    // The script of the first stream built, the second, ...; later streams play nothing.
    std::vector<std::vector<FakeStreamEvent>> scripts;
  };

  explicit FakeCaptureHost(Setup setup);

  std::unique_ptr<InputDevice> default_input_device() override;

  // Plugs the device in or out; streams already open keep running.
  void set_device_present(bool present);

  // Blocks (in real time, at most `timeout`) until `count` streams have played their
  // scripts; false on time-out.
  bool wait_until_played(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Stream lifecycle so far: "build 1", "start 1", "close 1", "build 2", ...
  std::vector<std::string> history() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vorla
