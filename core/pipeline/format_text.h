#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/pipeline/text_formatter.h"
#include "core/settings/language.h"
#include "core/util/clock.h"

namespace vorla {

// The text of one dictation, ready to paste, and how long its cleanup took.
struct CleanupResult {
  std::string text;
  std::uint64_t format_ms = 0;
};

// Cleans a transcript with `formatter`. A failure or an implausible answer falls back to
// the built-in rules (only the log tells); spoken commands are applied last, whichever
// formatter was used. `clock` times the whole step.
CleanupResult format_text(const TextFormatter& formatter, std::string_view transcript,
                          std::span<const std::string> terms, Language language,
                          const Clock& clock = real_clock());

}  // namespace vorla
