/*
 * Joins speech segments into one text, judging each only after it is trimmed.
 */
#include "engine/whisper/segment_text.h"

#include "core/text/hallucination.h"
#include "core/util/unicode.h"

namespace vorla {

std::string join_segments(std::span<const std::string> segments) {
  std::string text;
  for (const std::string& segment : segments) {
    const std::string_view trimmed = unicode::trim_white_space(segment);
    if (trimmed.empty() || text::is_hallucination(trimmed))
      continue;
    // Tests the result so far, so dropped leading segments leave no space at the start.
    if (!text.empty())
      text += ' ';
    text += trimmed;
  }
  return text;
}

}  // namespace vorla
