/*
 * Flags a segment when its lower-cased text contains one of the listed phrases at any position;
 * the length check comes first and spares long segments that work.
 */
#include "core/text/hallucination.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/text/tables.h"
#include "core/util/unicode.h"

namespace vorla::text {
namespace {

constexpr std::size_t kMaxCreditLength = 60;

}  // namespace

bool is_hallucination(std::string_view segment) {
  // Counts scalars, not bytes, so "å" is one.
  if (unicode::count_scalars(segment) > kMaxCreditLength)
    return false;
  const std::string lowered = unicode::to_lower(segment);
  return std::ranges::any_of(HALLUCINATION_PHRASES, [&](std::string_view phrase) {
    return lowered.find(phrase) != std::string::npos;
  });
}

}  // namespace vorla::text
