#pragma once

#include <expected>
#include <utility>

#include "core/util/error.h"

namespace vorla {

// A failure of the updater, with whose side it is on: the configuration or the published
// files (the project's to mend), or anything else (the network, the disk, the install).
struct UpdateError {
  enum class Kind { Configuration, Other };

  Kind kind;
  Error error;

  static UpdateError configuration(Error error) { return {Kind::Configuration, std::move(error)}; }
  static UpdateError other(Error error) { return {Kind::Other, std::move(error)}; }

  bool operator==(const UpdateError&) const = default;
};

template <typename T>
using UpdateResult = std::expected<T, UpdateError>;

}  // namespace vorla
