#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/util/date_time.h"
#include "core/util/error.h"
#include "core/util/uuid.h"

namespace vorla {

// One finished dictation in the history. The member order is the key order of the JSON
// form.
struct HistoryEntry {
  Uuid id;
  UtcDateTime date;  // when the entry was made
  std::string raw;
  std::string formatted;  // the text that was pasted or copied
  // Always empty for entries made here; a text read from the file is written back as is.
  std::optional<std::string> app_name;
  double audio_seconds = 0;
  std::uint64_t transcribe_ms = 0;
  std::uint64_t format_ms = 0;

  bool operator==(const HistoryEntry&) const = default;
};

// The JSON object with all eight keys in order; `app_name` null when empty.
nlohmann::ordered_json history_entry_to_json(const HistoryEntry& entry);

// Reads the JSON object form: every key but `app_name` must be there, unknown keys are
// skipped, `id` is a UUID text, `date` an RFC 3339 date-time with any offset.
Result<HistoryEntry> history_entry_from_json(const nlohmann::ordered_json& json);

}  // namespace vorla
