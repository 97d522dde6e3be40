/*
 * Builds the window's error JSON, preferring a carried refusal's text to the whole chain of
 * causes.
 */
#include "app/commands/failure_json.h"

#include "core/util/json_text.h"
#include "core/util/refusal.h"

namespace vorla {

std::string failure_to_json(const Error& error) {
  const auto* refusal = error.typed_cause<Refusal>();
  return to_compact_json(
      {{"kind", failure_kind_id(error)}, {"message", refusal ? refusal->text : error.display()}});
}

}  // namespace vorla
