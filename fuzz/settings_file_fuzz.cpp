#include "core/settings/settings_file.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  DataFile file = settings_data_file(input_file("settings.json", input));
  (void)read_settings_file(file);
}

}  // namespace vorla::fuzz
