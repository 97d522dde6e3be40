/*
 * Ties the JSON form of Stats to a DataFile; loading falls back to zero figures and saving logs
 * its failure, so neither hands its caller an error.
 */
#include "core/stats/stats_file.h"

#include "core/util/json_text.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger stats_log{"vorla_core::stats"};

}  // namespace

DataFile stats_data_file(std::filesystem::path path) {
  constexpr std::size_t kMaxBytes = 1 << 20;
  return DataFile(std::move(path), kMaxBytes);
}

Stats load_stats(DataFile& file) {
  return file.read(stats_from_json).value_or(Stats{});
}

void save_stats(const Stats& stats, DataFile& file) {
  if (auto saved = file.replace(to_pretty_json(stats_to_json(stats))); !saved)
    stats_log->warn("could not save stats: {}", saved.error().display());
}

}  // namespace vorla
