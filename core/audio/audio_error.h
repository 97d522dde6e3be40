#pragma once

#include <string>

namespace vorla {

// Why a recording could not start. A plain value: copies carry their own detail text.
class AudioError {
 public:
  enum class Kind { NoDevice, OpenFailed, ThreadGone };

  static AudioError no_device() { return AudioError(Kind::NoDevice, {}); }
  // `detail` is the capture facility's own description of the failure.
  static AudioError open_failed(std::string detail) {
    return AudioError(Kind::OpenFailed, std::move(detail));
  }
  static AudioError thread_gone() { return AudioError(Kind::ThreadGone, {}); }

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }

  // The Norwegian sentence shown to the user.
  std::string message() const;

  bool operator==(const AudioError&) const = default;

 private:
  AudioError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace vorla
