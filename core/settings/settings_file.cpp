/*
 * Turns the settings record into the file's text and back: the vocabulary limit is checked before
 * a write, the hotkey after a read.
 */
#include "core/settings/settings_file.h"

#include <algorithm>

#include "core/settings/vocabulary.h"
#include "core/util/json_text.h"

namespace vorla {

DataFile settings_data_file(std::filesystem::path path) {
  constexpr std::size_t kMaxBytes = 8 << 20;
  return DataFile(std::move(path), kMaxBytes);
}

std::string settings_file_text(const Settings& settings) {
  return to_pretty_json(settings_to_json(settings));
}

Settings read_settings_file(DataFile& file) {
  Settings settings = file.read(settings_from_json).value_or(Settings{});
  // A text such as "right_alt" parses, so the file is not damaged: only the hotkey is replaced,
  // and the other fields stay as read.
  if (std::ranges::find(offered_hotkeys(), settings.hotkey) == offered_hotkeys().end())
    settings.hotkey = DEFAULT_HOTKEY;
  return settings;
}

Result<std::string> savable_settings_text(const Settings& settings) {
  VORLA_TRY(check_vocabulary_length(settings.vocabulary));
  return settings_file_text(settings);
}

Result<void> write_settings_file(const Settings& settings, DataFile& file) {
  const std::string text = VORLA_TRY(savable_settings_text(settings));
  return file.replace(text);
}

}  // namespace vorla
