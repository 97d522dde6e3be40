#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <variant>

#include "core/util/error.h"

namespace vorla {

// The thin interface the audio thread needs from a platform's capture facility: the default
// input device, its default configuration, and an input stream with a data and an error
// callback. Everything here is called from one thread, the audio thread.

enum class SampleFormat { F32, I16, Other };

struct StreamConfig {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  SampleFormat format = SampleFormat::F32;
};

// One buffer of interleaved samples in the stream's format.
using SampleBuffer = std::variant<std::span<const float>, std::span<const std::int16_t>>;

// Called on the platform's real-time thread for every buffer: must not block or log.
using DataCallback = std::function<void(SampleBuffer)>;
// Called on any thread when the stream reports a problem, such as a lost device.
using ErrorCallback = std::function<void(std::string_view description)>;

// An open input stream. Destroying it closes the stream: once the destructor returns, no
// callback runs any more.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual Result<void> start() = 0;
};

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  virtual Result<StreamConfig> default_input_config() = 0;
  // A stream with exactly `config` and the facility's default buffer size, not yet started.
  virtual Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config,
                                                                  DataCallback on_data,
                                                                  ErrorCallback on_error) = 0;
};

class CaptureHost {
 public:
  virtual ~CaptureHost() = default;
  // Null when the system has no input device.
  virtual std::unique_ptr<InputDevice> default_input_device() = 0;
};

}  // namespace vorla
