/*
 * Holds the dictation history and the running statistics in memory, loads both at construction and
 * updates both for each finished dictation. Each has its own mutex, and the two are never held
 * together. Readers get copies made under the lock.
 */
#include "core/history/dictation_records.h"

#include "core/stats/stats_file.h"
#include "core/util/date_time.h"
#include "core/util/uuid.h"

namespace vorla {

// stats_ is read through stats_file_, so the class must declare stats_file_ first: members are
// initialised in the order of declaration.
DictationRecords::DictationRecords(std::filesystem::path history_path,
                                   std::filesystem::path stats_path, Clock& clock)
    : clock_(clock),
      history_(load_history(std::move(history_path))),
      stats_file_(stats_data_file(std::move(stats_path))),
      stats_(load_stats(stats_file_)) {}

void DictationRecords::record_dictation(const FinishedDictation& dictation,
                                        const std::function<void(RecordChange)>& changed) {
  const std::uint64_t words = count_words(dictation.formatted);
  // Read once, so the entry's date and the day counted in the statistics come from the same
  // instant, even around midnight.
  const Clock::WallTime now = clock_.wall_now();
  {
    std::lock_guard lock(history_mutex_);
    history_.add_entry(HistoryEntry{
        .id = random_uuid(),
        .date = UtcDateTime::from(now),
        .raw = dictation.raw,
        .formatted = dictation.formatted,
        .app_name = std::nullopt,
        .audio_seconds = dictation.audio_seconds,
        .transcribe_ms = dictation.transcribe_ms,
        .format_ms = dictation.format_ms,
    });
  }
  // Called with no lock held, so the callback may call history() or stats(). The statistics do not
  // include this dictation yet.
  changed(RecordChange::History);
  {
    std::lock_guard lock(stats_mutex_);
    add_to_stats(stats_, words, dictation.audio_seconds, local_day_key(now));
    // Saving under the lock keeps concurrent dictations from writing an older state over a newer
    // one.
    save_stats(stats_, stats_file_);
  }
  changed(RecordChange::Stats);
}

std::vector<HistoryEntry> DictationRecords::history() const {
  std::lock_guard lock(history_mutex_);
  return history_.entries();
}

void DictationRecords::clear_history() {
  std::lock_guard lock(history_mutex_);
  history_.clear_entries();
}

Stats DictationRecords::stats() const {
  std::lock_guard lock(stats_mutex_);
  return stats_;
}

}  // namespace vorla
