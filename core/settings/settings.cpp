#include "core/settings/settings.h"

#include "core/util/json_fields.h"

namespace vorla {

nlohmann::ordered_json settings_to_json(const Settings& settings) {
  return {
      {"hotkey", hotkey_id(settings.hotkey)},
      {"language", language_id(settings.language)},
      {"model", speech_model_id(settings.model)},
      {"formatter", formatter_id(settings.formatter)},
      {"vocabulary", settings.vocabulary},
      {"use_gpu", settings.use_gpu},
      {"play_sounds", settings.play_sounds},
      {"paste_enabled", settings.paste_enabled},
      {"restore_clipboard", settings.restore_clipboard},
      {"onboarded", settings.onboarded},
  };
}

Result<Settings> settings_from_json(const nlohmann::ordered_json& json) {
  using json_fields::read;
  Settings settings;
  auto read_member = [&settings](std::string_view key, const json_fields::Json& value) {
    if (key == "hotkey")
      return read(value, parse_hotkey, settings.hotkey);
    if (key == "language")
      return read(value, parse_language, settings.language);
    if (key == "model")
      return read(value, parse_speech_model, settings.model);
    if (key == "formatter")
      return read(value, parse_formatter, settings.formatter);
    if (key == "vocabulary")
      return read(value, settings.vocabulary);
    if (key == "use_gpu")
      return read(value, settings.use_gpu);
    if (key == "play_sounds")
      return read(value, settings.play_sounds);
    if (key == "paste_enabled")
      return read(value, settings.paste_enabled);
    if (key == "restore_clipboard")
      return read(value, settings.restore_clipboard);
    if (key == "onboarded")
      return read(value, settings.onboarded);
    return true;  // an unknown key is skipped
  };
  VORLA_TRY(json_fields::read_members(json, "settings", read_member));
  return settings;
}

}  // namespace vorla
