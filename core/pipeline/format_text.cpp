/*
 * Turns a raw transcript into the final text. format_text times clean_up and the spoken commands
 * that follow it. clean_up asks the formatter, unwraps the answer and checks its length; if the
 * call or the check fails, it runs rules_format on the raw transcript, not on the rejected answer.
 */
#include "core/pipeline/format_text.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "core/pipeline/answer_check.h"
#include "core/text/rules_format.h"
#include "core/text/spoken_commands.h"
#include "core/util/log.h"
#include "core/util/unicode.h"

namespace vorla {
namespace {

constinit TargetLogger pipeline_log{"vorla_core::pipeline"};

std::string clean_up(const TextFormatter& formatter, std::string_view transcript,
                     const FormatRequest& request) {
  Result<std::string> answer = formatter.format(transcript, request);
  if (!answer) {
    pipeline_log->warn("{} failed: {}; using rules", formatter.name(), answer.error().display());
    return text::rules_format(transcript);
  }
  const std::string_view unwrapped = unwrap_answer(*answer);
  // Measured after unwrapping, so that quotes do not count; an answer of bare quotes is empty by
  // now and is refused.
  if (!is_plausible_answer(unicode::count_scalars(transcript), unwrapped)) {
    pipeline_log->info("{} gave an implausible result; using rules", formatter.name());
    return text::rules_format(transcript);
  }
  // The view points into answer, which ends with this function, so the text is copied out.
  return std::string(unwrapped);
}

}  // namespace

CleanupResult format_text(const TextFormatter& formatter, std::string_view transcript,
                          std::span<const std::string> terms, Language language,
                          const Clock& clock) {
  const Clock::Instant start = clock.now();
  const std::string cleaned =
      clean_up(formatter, transcript, FormatRequest{.vocabulary = terms, .language = language});
  std::string text = text::apply_spoken_commands(cleaned, language);
  // The cast drops the fraction: 1234 ms and 999 µs give 1234.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
  // A negative time would become a huge number in the unsigned field, so it is raised to 0.
  return {.text = std::move(text),
          .format_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0))};
}

}  // namespace vorla
