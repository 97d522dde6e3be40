#pragma once

#include <any>
#include <concepts>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace vorla {

class Error;

// An error type of its own kind (a download's, the microphone's, ...) that says what went
// wrong through display().
template <typename T>
concept TypedError = !std::same_as<T, Error> && std::copyable<T> && requires(const T& error) {
  { error.display() } -> std::convertible_to<std::string>;
};

// A failure: what went wrong, and the chain of causes beneath it, outermost first.
// Shown to people as "message: cause: cause". A typed error of a lower layer travels up
// whole inside one (see carrying): its text is part of the chain, and typed_cause() gives
// it back.
class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, Error cause);

  // The typed error itself, as a failure of the layer above it.
  template <TypedError Typed>
  static Error carrying(Typed typed) {
    Error error(typed.display());
    error.typed_ = std::move(typed);
    return error;
  }

  const std::string& message() const { return message_; }
  const std::vector<std::string>& causes() const { return causes_; }

  // The typed error this failure carries, at whatever depth, when it is a T.
  template <typename T>
  const T* typed_cause() const {
    return std::any_cast<T>(&typed_);
  }

  // The message followed by each cause, joined with ": ".
  std::string display() const;

  // Errors are equal when they say the same.
  bool operator==(const Error& other) const {
    return message_ == other.message_ && causes_ == other.causes_;
  }

 private:
  std::string message_;
  std::vector<std::string> causes_;
  std::any typed_;  // empty unless a typed error lies somewhere beneath
};

template <typename T>
using Result = std::expected<T, Error>;

// The system's description of an errno value, such as "Permission denied".
Error os_error(int code);

// Shorthand for returning a failure from a function that returns Result<T>.
inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> fail(std::string message, Error cause) {
  return std::unexpected(Error(std::move(message), std::move(cause)));
}
template <TypedError Typed>
std::unexpected<Error> fail(std::string message, Typed cause) {
  return fail(std::move(message), Error::carrying(std::move(cause)));
}

// Evaluates `expression`, a std::expected. On failure, returns its error from the enclosing
// function, whose result must accept it; otherwise gives its value (nothing for
// std::expected<void, E>). A GCC and Clang statement expression, in the manner of other
// large C++ code bases' TRY:
//   auto file = VORLA_TRY(open_file(path));
#define VORLA_TRY(...)                                             \
  ({                                                               \
    auto&& vorla_try_result = (__VA_ARGS__);                       \
    if (!vorla_try_result)                                         \
      return std::unexpected(std::move(vorla_try_result).error()); \
    std::move(vorla_try_result).value();                           \
  })

}  // namespace vorla
