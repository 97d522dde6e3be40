#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/dictation_records.h"
#include "core/history/history_entry.h"
#include "core/stats/stats.h"

namespace vorla::bench {

// A dictation of 500 characters whose text carries `number`.
FinishedDictation numbered_dictation(std::uint64_t number);

// A full history: MAX_HISTORY_ENTRIES dictations of 500 characters, newest first.
std::vector<HistoryEntry> full_history();

// Sixty days up to yesterday: the map is at its cap, and today's first dictation pushes
// the earliest day out.
Stats sixty_days();

// Leaves the two files as a long-time user's program would: a full history, sixty days.
void write_full_records(const std::filesystem::path& history_file,
                        const std::filesystem::path& stats_file);

// A folder on the disk (not a memory file system) in the working folder, emptied when the
// benchmark ends.
class BenchFolder {
 public:
  explicit BenchFolder(std::string_view name);
  ~BenchFolder();
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view file) const { return path_ / file; }

 private:
  std::filesystem::path path_;
};

// The plain way to keep the records, the peer of DictationRecords: nlohmann's dump(2) into
// an std::ofstream that truncates the file in place, fsync only when asked.
class PlainRecords {
 public:
  PlainRecords(std::filesystem::path history_file, std::filesystem::path stats_file,
               bool flush_to_disk);
  void record_dictation(const FinishedDictation& dictation);

 private:
  std::filesystem::path history_file_;
  std::filesystem::path stats_file_;
  bool flush_to_disk_;
  std::vector<HistoryEntry> entries_ = full_history();
  Stats stats_ = sixty_days();
};

}  // namespace vorla::bench
