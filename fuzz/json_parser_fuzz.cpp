#include <nlohmann/json.hpp>

#include "core/util/json_parser.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  const auto parsed = parse_json_strictly(input);
  // nlohmann's parser reads the same grammar, but takes a byte order mark besides and
  // stops at a NUL byte: what else it accepts, the strict reader must accept too, if only
  // as a discarded value.
  const bool comparable = !input.starts_with("\xEF\xBB\xBF") && !input.contains('\0');
  if (!parsed && comparable && nlohmann::json::accept(input))
    fail_check("refused well-formed JSON: " + parsed.error().display());
}

}  // namespace vorla::fuzz
