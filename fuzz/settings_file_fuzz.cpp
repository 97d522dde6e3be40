#include "core/settings/settings_file.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  const auto path = scratch_folder() / "settings.json";
  write_input_file(path, input);
  DataFile file = settings_data_file(path);
  (void)read_settings_file(file);
}

}  // namespace vorla::fuzz
