// What a dictation costs on disk after the paste: the history (full, 200 entries of 500
// characters) and the statistics (60 days) rewritten whole.
//
//   BM_RecordDictation       record_dictation: the entry, the day, both files written
//                            atomically with fsync (file and folder), as the app does it.
//   BM_PeerDumpInPlace       the same two rewrites with nlohmann's dump(2) and an
//                            std::ofstream truncating the file in place, never flushed to
//                            disk: what a plain implementation would do.
//   BM_PeerDumpInPlaceFsync  as above plus fsync of each file: the disk's share.
//   BM_PrettyHistoryText / BM_PeerDumpHistoryText   serialising the 200-entry history
//                            alone, ours (shortest floats) against nlohmann's dump(2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/history/dictation_records.h"
#include "core/history/history.h"
#include "core/stats/stats.h"
#include "core/util/clock.h"
#include "core/util/date_time.h"
#include "core/util/json_text.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTextLength = 500;

FinishedDictation dictation(std::uint64_t number) {
  std::string text = "Dette er diktat nummer " + std::to_string(number) + " om Tromsø";
  while (text.size() < kTextLength)
    text += " og litt til";
  text.resize(kTextLength);
  return {
      .raw = text, .formatted = text, .audio_seconds = 4.25, .transcribe_ms = 900, .format_ms = 3};
}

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

std::vector<HistoryEntry> full_history() {
  std::vector<HistoryEntry> entries;
  for (std::uint64_t number = 0; number < MAX_HISTORY_ENTRIES; ++number)
    entries.push_back(entry_for(dictation(number)));
  return entries;
}

// Sixty days up to yesterday: the map is at its cap, and today's first dictation pushes
// the earliest day out.
Stats sixty_days() {
  using namespace std::chrono;
  Stats stats;
  const auto today = floor<days>(system_clock::now());
  for (int back = 60; back >= 1; --back)
    add_to_stats(stats, 80, 4.25, local_day_key(today - days(back)));
  return stats;
}

// A folder on the disk (not a memory file system), emptied when the benchmark ends.
class BenchFolder {
 public:
  explicit BenchFolder(std::string_view name)
      : path_(fs::current_path() / ("vorla-bench-" + std::string(name))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~BenchFolder() { fs::remove_all(path_); }
  fs::path operator/(std::string_view file) const { return path_ / file; }

 private:
  fs::path path_;
};

void BM_RecordDictation(benchmark::State& state) {
  BenchFolder folder("records");
  std::ofstream(folder / "history.json") << to_pretty_json(history_to_json(full_history()));
  std::ofstream(folder / "stats.json") << to_pretty_json(stats_to_json(sixty_days()));
  DictationRecords records(folder / "history.json", folder / "stats.json", real_clock());
  std::uint64_t number = 0;
  for (auto _ : state)
    records.record_dictation(dictation(++number), [](RecordChange) {});
  state.counters["history_bytes"] = double(fs::file_size(folder / "history.json"));
}
BENCHMARK(BM_RecordDictation)->Unit(benchmark::kMillisecond)->UseRealTime();

void write_in_place(const fs::path& path, const std::string& text, bool flush_to_disk) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  if (flush_to_disk) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
  }
}

void peer_dump_in_place(benchmark::State& state, bool flush_to_disk) {
  BenchFolder folder(flush_to_disk ? "peer-fsync" : "peer");
  std::vector<HistoryEntry> entries = full_history();
  Stats stats = sixty_days();
  const std::string today = local_day_key(real_clock().wall_now());
  std::uint64_t number = 0;
  for (auto _ : state) {
    const FinishedDictation finished = dictation(++number);
    entries.insert(entries.begin(), entry_for(finished));
    entries.resize(MAX_HISTORY_ENTRIES);
    write_in_place(folder / "history.json", history_to_json(entries).dump(2), flush_to_disk);
    add_to_stats(stats, count_words(finished.formatted), finished.audio_seconds, today);
    write_in_place(folder / "stats.json", stats_to_json(stats).dump(2), flush_to_disk);
  }
}

void BM_PeerDumpInPlace(benchmark::State& state) {
  peer_dump_in_place(state, false);
}
BENCHMARK(BM_PeerDumpInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerDumpInPlaceFsync(benchmark::State& state) {
  peer_dump_in_place(state, true);
}
BENCHMARK(BM_PeerDumpInPlaceFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrettyHistoryText(benchmark::State& state) {
  const auto json = history_to_json(full_history());
  for (auto _ : state)
    benchmark::DoNotOptimize(to_pretty_json(json));
}
BENCHMARK(BM_PrettyHistoryText)->Unit(benchmark::kMicrosecond);

void BM_PeerDumpHistoryText(benchmark::State& state) {
  const auto json = history_to_json(full_history());
  for (auto _ : state)
    benchmark::DoNotOptimize(json.dump(2));
}
BENCHMARK(BM_PeerDumpHistoryText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorla
