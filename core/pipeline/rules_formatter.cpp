/*
 * Adapts rules_format to the TextFormatter interface; the request's vocabulary and language are
 * ignored.
 */
#include "core/pipeline/rules_formatter.h"

#include "core/text/rules_format.h"

namespace vorla {

Result<std::string> RulesFormatter::format(std::string_view text,
                                           const FormatRequest& /*request*/) const {
  return text::rules_format(text);
}

}  // namespace vorla
