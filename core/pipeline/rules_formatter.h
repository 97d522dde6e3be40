#pragma once

#include "core/pipeline/text_formatter.h"

namespace vorla {

// The built-in rules as a formatter: always available, never fails.
class RulesFormatter final : public TextFormatter {
 public:
  std::string_view name() const override { return "regler"; }
  Result<std::string> format(std::string_view text, const FormatRequest& request) const override;
};

}  // namespace vorla
