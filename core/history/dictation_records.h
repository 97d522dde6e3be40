#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/history/history.h"
#include "core/stats/stats.h"
#include "core/util/clock.h"
#include "core/util/data_file.h"

namespace vorla {

// One finished dictation, as the pipeline hands it over.
struct FinishedDictation {
  std::string raw;
  std::string formatted;
  double audio_seconds = 0;
  std::uint64_t transcribe_ms = 0;
  std::uint64_t format_ms = 0;
};

// A record that a dictation changed, so the window can fetch it again.
enum class RecordChange { History, Stats };

// The history and the statistics with their files, each behind its own mutex. A mutex is
// held across a change and the save of its file, so neither file is written by two threads
// at once; the two are never held together.
class DictationRecords {
 public:
  // Loads both files (see load_history, load_stats); creates nothing. `clock` gives the
  // entries' dates and the day keys, and must outlive this.
  DictationRecords(std::filesystem::path history_path, std::filesystem::path stats_path,
                   Clock& clock);

  DictationRecords(const DictationRecords&) = delete;
  DictationRecords& operator=(const DictationRecords&) = delete;

  // Adds the dictation as the newest history entry (a new random id, the current time) and
  // to the statistics (under the current local date), saving each file after its change.
  // `changed` hears of the history and then of the statistics, each once its mutex is
  // released, whether its save succeeded or not.
  void record_dictation(const FinishedDictation& dictation,
                        const std::function<void(RecordChange)>& changed);

  // A copy of the entries, newest first.
  std::vector<HistoryEntry> history() const;
  // Empties the history and saves it; the statistics stay as they are.
  void clear_history();
  // A copy of the statistics.
  Stats stats() const;

 private:
  Clock& clock_;
  mutable std::mutex history_mutex_;
  History history_;
  mutable std::mutex stats_mutex_;
  DataFile stats_file_;
  Stats stats_;
};

}  // namespace vorla
