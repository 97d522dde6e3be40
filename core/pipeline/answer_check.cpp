/*
 * Strips the wrapping from an answer and judges its length against the transcript's. unwrap_answer
 * returns a view into the caller's text, which must outlive it; is_plausible_answer counts Unicode
 * scalars, not bytes.
 */
#include "core/pipeline/answer_check.h"

#include <array>

#include "core/util/unicode.h"

namespace vorla {
namespace {

struct QuotePair {
  std::string_view open;
  std::string_view close;
};

constexpr std::array<QuotePair, 3> kQuotePairs = {{
    {"\"", "\""},
    {"«", "»"},
    {"“", "”"},
}};

constexpr std::size_t kShortTranscript = 20;
constexpr std::size_t kSlack = 20;

}  // namespace

std::string_view unwrap_answer(std::string_view answer) {
  answer = unicode::trim_white_space(answer);
  for (const QuotePair& pair : kQuotePairs) {
    // The size test keeps a lone straight quote, which both starts and ends the answer.
    if (answer.size() >= pair.open.size() + pair.close.size() && answer.starts_with(pair.open) &&
        answer.ends_with(pair.close)) {
      // These sizes are in bytes: in UTF-8 a guillemet takes two and a curly quote three.
      answer.remove_prefix(pair.open.size());
      answer.remove_suffix(pair.close.size());
      answer = unicode::trim_white_space(answer);
    }
  }
  return answer;
}

bool is_plausible_answer(std::size_t transcript_chars, std::string_view answer) {
  if (answer.empty())
    return false;
  const std::size_t answer_chars = unicode::count_scalars(answer);
  // A short transcript sets no lower bound beyond one character.
  if (transcript_chars < kShortTranscript)
    return answer_chars <= transcript_chars + kSlack;
  // Integer division rounds both bounds down: 41 characters allow 20 to 81 (123 / 2 = 61, plus
  // 20).
  return answer_chars >= transcript_chars / 2 && answer_chars <= 3 * transcript_chars / 2 + kSlack;
}

}  // namespace vorla
