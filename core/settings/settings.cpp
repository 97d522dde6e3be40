/*
 * Converts a settings record to a JSON object and back. Both directions go through one member
 * table, which ties each key to a field and, for the enumerations, to the two functions that turn
 * the value into text and back, so writing and reading cannot drift apart.
 */
#include "core/settings/settings.h"

#include "core/util/json_members.h"

namespace vorla {
namespace {

using json_fields::field;
using json_fields::text_field;

const json_fields::Members<Settings>& settings_members() {
  // Built once, on the first call, and shared from then on. A field without a row here would be
  // neither written nor read.
  static const json_fields::Members<Settings> members = {
      {"hotkey", text_field(&Settings::hotkey, hotkey_id, parse_hotkey)},
      {"language", text_field(&Settings::language, language_id, parse_language)},
      {"model", text_field(&Settings::model, speech_model_id, parse_speech_model)},
      {"formatter", text_field(&Settings::formatter, formatter_id, parse_formatter)},
      {"vocabulary", field(&Settings::vocabulary)},
      {"use_gpu", field(&Settings::use_gpu)},
      {"play_sounds", field(&Settings::play_sounds)},
      {"paste_enabled", field(&Settings::paste_enabled)},
      {"restore_clipboard", field(&Settings::restore_clipboard)},
      {"onboarded", field(&Settings::onboarded)},
  };
  return members;
}

}  // namespace

nlohmann::ordered_json settings_to_json(const Settings& settings) {
  return json_fields::write_record(settings, settings_members());
}

Result<Settings> settings_from_json(const nlohmann::ordered_json& json) {
  return json_fields::read_record(json, "settings", settings_members());
}

}  // namespace vorla
