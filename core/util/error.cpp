/*
 * Builds an Error's flat chain of causes and joins it into one line of text.
 */
#include "core/util/error.h"

#include <system_error>

namespace vorla {

// Flattens the cause: its message comes first, then its own causes in order, and its typed error
// moves up into this one.
Error::Error(std::string message, Error cause)
    : message_(std::move(message)), typed_(std::move(cause.typed_)) {
  causes_.reserve(cause.causes_.size() + 1);
  causes_.push_back(std::move(cause.message_));
  for (auto& deeper : cause.causes_)
    causes_.push_back(std::move(deeper));
}

std::string Error::display() const {
  std::string text = message_;
  for (const auto& cause : causes_) {
    text += ": ";
    text += cause;
  }
  return text;
}

Error os_error(int code) {
  return Error(std::system_category().message(code));
}

}  // namespace vorla
