/*
 * Turns a history entry into a JSON object and back. Both directions go through one table of
 * members, so a key, its conversion and whether it must be present are stated once.
 */
#include "core/history/history_entry.h"

#include "core/util/json_members.h"

namespace vorla {
namespace {

using json_fields::field;
using json_fields::Presence;
using json_fields::text_field;

// Built on the first call and shared after that. A new member reaches the file only through a row
// here; marking that row Required makes files saved without the key unreadable, and the history
// then loads empty.
const json_fields::Members<HistoryEntry>& history_entry_members() {
  static const json_fields::Members<HistoryEntry> members = {
      {"id", text_field(&HistoryEntry::id, format_uuid, parse_uuid), Presence::Required},
      {"date", text_field(&HistoryEntry::date, format_rfc3339, parse_rfc3339), Presence::Required},
      {"raw", field(&HistoryEntry::raw), Presence::Required},
      {"formatted", field(&HistoryEntry::formatted), Presence::Required},
      {"app_name", field(&HistoryEntry::app_name)},
      {"audio_seconds", field(&HistoryEntry::audio_seconds), Presence::Required},
      {"transcribe_ms", field(&HistoryEntry::transcribe_ms), Presence::Required},
      {"format_ms", field(&HistoryEntry::format_ms), Presence::Required},
  };
  return members;
}

}  // namespace

nlohmann::ordered_json history_entry_to_json(const HistoryEntry& entry) {
  return json_fields::write_record(entry, history_entry_members());
}

Result<HistoryEntry> history_entry_from_json(const nlohmann::ordered_json& json) {
  return json_fields::read_record(json, "a history entry", history_entry_members());
}

}  // namespace vorla
