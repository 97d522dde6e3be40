#include "core/stats/stats_file.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  const auto path = scratch_folder() / "stats.json";
  write_input_file(path, input);
  DataFile file = stats_data_file(path);
  (void)load_stats(file);
}

}  // namespace vorla::fuzz
