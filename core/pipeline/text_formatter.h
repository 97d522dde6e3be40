#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/settings/language.h"
#include "core/util/error.h"

namespace vorla {

// What a formatter may know about one dictation besides its text. Borrowed for one call.
struct FormatRequest {
  std::span<const std::string> vocabulary;  // trimmed, non-empty terms
  Language language;
};

// Tidies a raw transcript: the built-in rules, or a local language model.
class TextFormatter {
 public:
  virtual ~TextFormatter() = default;

  // A short Norwegian name for log lines, such as "regler".
  virtual std::string_view name() const = 0;
  virtual Result<std::string> format(std::string_view text, const FormatRequest& request) const = 0;
};

}  // namespace vorla
