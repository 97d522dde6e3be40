/*
 * Builds the history and statistics that the benchmarks start from, and keeps them the plain way
 * for comparison. Numbered dictations become history entries, which are serialised together with
 * sixty days of statistics. PlainRecords holds both in memory and rewrites both files in full for
 * each dictation, history first.
 */
#include "bench/records_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "core/history/history.h"
#include "core/util/clock.h"
#include "core/util/date_time.h"
#include "core/util/json_text.h"
#include "core/util/uuid.h"

namespace vorla::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTextLength = 500;

HistoryEntry entry_for(const FinishedDictation& finished) {
  return {.id = random_uuid(),
          .date = UtcDateTime::from(real_clock().wall_now()),
          .raw = finished.raw,
          .formatted = finished.formatted,
          .app_name = std::nullopt,
          .audio_seconds = finished.audio_seconds,
          .transcribe_ms = finished.transcribe_ms,
          .format_ms = finished.format_ms};
}

void write_in_place(const fs::path& path, const std::string& text, bool flush_to_disk) {
  {
    // The inner scope closes the stream, which hands its buffered text to the kernel; an fsync
    // before that would miss whatever was still in the buffer.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  if (flush_to_disk) {
    // A standard stream does not expose its descriptor, so the file is opened again; fsync writes
    // out the file's data whichever descriptor wrote it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

FinishedDictation numbered_dictation(std::uint64_t number) {
  std::string text = "Dette er diktat nummer " + std::to_string(number) + " om Tromsø";
  while (text.size() < kTextLength)
    text += " og litt til";
  // The loop may overshoot, so this cuts to exactly 500 bytes. The cut falls in the ASCII padding,
  // well past the two-byte "ø", and so never splits a character.
  text.resize(kTextLength);
  return {
      .raw = text, .formatted = text, .audio_seconds = 4.25, .transcribe_ms = 900, .format_ms = 3};
}

std::vector<HistoryEntry> full_history() {
  std::vector<HistoryEntry> entries;
  for (std::uint64_t number = 0; number < MAX_HISTORY_ENTRIES; ++number)
    entries.push_back(entry_for(numbered_dictation(number)));
  return entries;
}

Stats sixty_days() {
  using namespace std::chrono;
  Stats stats;
  const auto today = floor<days>(system_clock::now());
  // Runs from the oldest day to yesterday, one dictation of 80 words and 4.25 seconds a day.
  for (int back = 60; back >= 1; --back)
    add_to_stats(stats, 80, 4.25, local_day_key(today - days(back)));
  return stats;
}

void write_full_records(const fs::path& history_file, const fs::path& stats_file) {
  std::ofstream(history_file) << to_pretty_json(history_to_json(full_history()));
  std::ofstream(stats_file) << to_pretty_json(stats_to_json(sixty_days()));
}

BenchFolder::BenchFolder(std::string_view name)
    : path_(fs::current_path() / ("vorla-bench-" + std::string(name))) {
  // Clears what a run that was cut short may have left under the same name.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

BenchFolder::~BenchFolder() {
  fs::remove_all(path_);
}

PlainRecords::PlainRecords(fs::path history_file, fs::path stats_file, bool flush_to_disk)
    : history_file_(std::move(history_file)),
      stats_file_(std::move(stats_file)),
      flush_to_disk_(flush_to_disk) {}

void PlainRecords::record_dictation(const FinishedDictation& dictation) {
  entries_.insert(entries_.begin(), entry_for(dictation));
  // The history starts full, so the insertion at the front makes it one too long and this drops
  // the last entry.
  entries_.resize(MAX_HISTORY_ENTRIES);
  write_in_place(history_file_, history_to_json(entries_).dump(2), flush_to_disk_);
  add_to_stats(stats_, count_words(dictation.formatted), dictation.audio_seconds,
               local_day_key(real_clock().wall_now()));
  write_in_place(stats_file_, stats_to_json(stats_).dump(2), flush_to_disk_);
}

}  // namespace vorla::bench
