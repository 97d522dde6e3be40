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

#include <filesystem>
#include <string>

#include "bench/records_fixture.h"
#include "core/history/dictation_records.h"
#include "core/history/history.h"
#include "core/util/clock.h"
#include "core/util/json_text.h"

namespace vorla::bench {
namespace {

namespace fs = std::filesystem;

void BM_RecordDictation(benchmark::State& state) {
  BenchFolder folder("records");
  write_full_records(folder / "history.json", folder / "stats.json");
  DictationRecords records(folder / "history.json", folder / "stats.json", real_clock());
  std::uint64_t number = 0;
  for (auto _ : state)
    records.record_dictation(numbered_dictation(++number), [](RecordChange) {});
  state.counters["history_bytes"] = double(fs::file_size(folder / "history.json"));
}
BENCHMARK(BM_RecordDictation)->Unit(benchmark::kMillisecond)->UseRealTime();

void peer_dump_in_place(benchmark::State& state, bool flush_to_disk) {
  BenchFolder folder(flush_to_disk ? "peer-fsync" : "peer");
  PlainRecords records(folder / "history.json", folder / "stats.json", flush_to_disk);
  std::uint64_t number = 0;
  for (auto _ : state)
    records.record_dictation(numbered_dictation(++number));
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
}  // namespace vorla::bench
