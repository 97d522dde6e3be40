#pragma once

#include "core/stats/stats.h"
#include "core/util/data_file.h"

namespace vorla {

// The statistics file at `path`. Sixty days of figures fill a few kilobytes; a file of
// more than a mebibyte is not read.
DataFile stats_data_file(std::filesystem::path path);

// The statistics in `file`; zero and no days, silently, when it is missing or damaged (a
// damaged file is kept aside at the next save).
Stats load_stats(DataFile& file);

// Writes `stats` to `file` atomically; a failure is logged as a warning and not returned.
void save_stats(const Stats& stats, DataFile& file);

}  // namespace vorla
