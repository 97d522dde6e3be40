#include "core/stats/stats_file.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  DataFile file = stats_data_file(input_file("stats.json", input));
  (void)load_stats(file);
}

}  // namespace vorla::fuzz
