/*
 * Reads settings from the input and checks that their saved text reads back equal. Settings for
 * which savable_settings_text gives no text are not compared.
 */
#include "core/settings/settings_file.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  DataFile file = settings_data_file(input_file("settings.json", input));
  const Settings settings = read_settings_file(file);
  const auto saved = savable_settings_text(settings);
  if (!saved)
    return;
  check_saved_reads_back(settings, *saved, [](const std::filesystem::path& path) {
    DataFile saved_file = settings_data_file(path);
    return read_settings_file(saved_file);
  });
}

}  // namespace vorla::fuzz
