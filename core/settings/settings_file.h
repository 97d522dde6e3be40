#pragma once

#include <string>

#include "core/settings/settings.h"
#include "core/util/data_file.h"
#include "core/util/error.h"

namespace vorla {

// The settings file at `path`. Settings of megabytes would already be absurd; a bigger
// file is not read.
DataFile settings_data_file(std::filesystem::path path);

// The settings as the file holds them: the JSON object, pretty-printed.
std::string settings_file_text(const Settings& settings);

// The settings in `file`; the defaults, silently, when it is missing or damaged (and a
// damaged file is kept aside at the next write). A hotkey the window does not offer reads
// as DEFAULT_HOTKEY; the file keeps it until the next save.
Settings read_settings_file(DataFile& file);

// The settings file's text for `settings`, unless they may not be saved: a vocabulary
// longer than MAX_VOCABULARY_CHARACTERS is refused with the text the user sees.
Result<std::string> savable_settings_text(const Settings& settings);

// Writes `settings` to `file` atomically, creating its folder if needed; refuses what
// savable_settings_text refuses.
Result<void> write_settings_file(const Settings& settings, DataFile& file);

}  // namespace vorla
