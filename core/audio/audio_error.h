#pragma once

#include <optional>
#include <string>

#include "core/util/error.h"

namespace vorla {

// Why a recording could not start. A plain value: copies carry their own cause.
class AudioError {
 public:
  enum class Kind { NoDevice, OpenFailed, ThreadGone };

  static AudioError no_device() { return AudioError(Kind::NoDevice, {}); }
  // `cause` is the capture facility's own failure.
  static AudioError open_failed(Error cause) {
    return AudioError(Kind::OpenFailed, std::move(cause));
  }
  static AudioError thread_gone() { return AudioError(Kind::ThreadGone, {}); }

  Kind kind() const { return kind_; }
  // Why the capture facility failed, for OpenFailed.
  const std::optional<Error>& cause() const { return cause_; }

  // The Norwegian sentence shown to the user.
  std::string message() const;

  bool operator==(const AudioError&) const = default;

 private:
  AudioError(Kind kind, std::optional<Error> cause) : kind_(kind), cause_(std::move(cause)) {}

  Kind kind_;
  std::optional<Error> cause_;
};

}  // namespace vorla
