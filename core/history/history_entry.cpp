#include "core/history/history_entry.h"

#include <array>

#include "core/util/json_fields.h"

namespace vorla {
namespace {

using json_fields::Json;

bool read_id(const Json& json, Uuid& out) {
  if (!json.is_string())
    return false;
  const auto id = parse_uuid(json.get_ref<const std::string&>());
  if (!id)
    return false;
  out = *id;
  return true;
}

bool read_date(const Json& json, UtcDateTime& out) {
  if (!json.is_string())
    return false;
  const auto date = parse_rfc3339(json.get_ref<const std::string&>());
  if (!date)
    return false;
  out = *date;
  return true;
}

// The keys an entry must have; `app_name` may be left out.
constexpr std::array<std::string_view, 7> kRequiredKeys = {
    "id", "date", "raw", "formatted", "audio_seconds", "transcribe_ms", "format_ms",
};

}  // namespace

nlohmann::ordered_json history_entry_to_json(const HistoryEntry& entry) {
  return {
      {"id", format_uuid(entry.id)},
      {"date", format_rfc3339(entry.date)},
      {"raw", entry.raw},
      {"formatted", entry.formatted},
      {"app_name", entry.app_name ? Json(*entry.app_name) : Json(nullptr)},
      {"audio_seconds", entry.audio_seconds},
      {"transcribe_ms", entry.transcribe_ms},
      {"format_ms", entry.format_ms},
  };
}

Result<HistoryEntry> history_entry_from_json(const nlohmann::ordered_json& json) {
  using json_fields::read;
  HistoryEntry entry;
  auto read_member = [&entry](std::string_view key, const Json& value) {
    if (key == "id")
      return read_id(value, entry.id);
    if (key == "date")
      return read_date(value, entry.date);
    if (key == "raw")
      return read(value, entry.raw);
    if (key == "formatted")
      return read(value, entry.formatted);
    if (key == "app_name")
      return read(value, entry.app_name);
    if (key == "audio_seconds")
      return read(value, entry.audio_seconds);
    if (key == "transcribe_ms")
      return read(value, entry.transcribe_ms);
    if (key == "format_ms")
      return read(value, entry.format_ms);
    return true;
  };
  VORLA_TRY(json_fields::read_members(json, "a history entry", read_member));
  for (std::string_view key : kRequiredKeys) {
    if (!json.contains(key))
      return fail("a history entry has no \"" + std::string(key) + "\"");
  }
  return entry;
}

}  // namespace vorla
