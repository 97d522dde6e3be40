/*
 * Loads stats from the input, saves them as pretty JSON and fails unless a second DataFile, opened
 * on the saved text, loads equal stats.
 */
#include "core/stats/stats_file.h"
#include "core/util/json_text.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  DataFile file = stats_data_file(input_file("stats.json", input));
  const Stats stats = load_stats(file);
  check_saved_reads_back(stats, to_pretty_json(stats_to_json(stats)),
                         [](const std::filesystem::path& path) {
                           DataFile saved_file = stats_data_file(path);
                           return load_stats(saved_file);
                         });
}

}  // namespace vorla::fuzz
