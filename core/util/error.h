#pragma once

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace vorla {

// A failure: what went wrong, and the chain of causes beneath it, outermost first.
// Shown to people as "message: cause: cause".
class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, Error cause);

  const std::string& message() const { return message_; }
  const std::vector<std::string>& causes() const { return causes_; }

  // The message followed by each cause, joined with ": ".
  std::string display() const;

  bool operator==(const Error&) const = default;

 private:
  std::string message_;
  std::vector<std::string> causes_;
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
