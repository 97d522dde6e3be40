/*
 * Times downloads made either by a function in this process or by a spawned curl, and records how
 * much memory they took. Both loops hand each finished download to finish_iteration, which
 * supplies the iteration's time by hand, so their benchmarks need UseManualTime. A failure ends
 * the loop, but the totals after it are still set.
 */
#include "bench/download_runs.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "bench/peak_memory.h"
#include "bench/spawned_command.h"

namespace vorla::bench {
namespace {

// Times the iteration and removes the download; false, with the benchmark stopped, when the
// download is not the whole file.
bool finish_iteration(benchmark::State& state, const ServedFile& file,
                      std::chrono::steady_clock::duration elapsed) {
  std::error_code error;
  // With an error code, file_size returns the largest uintmax_t instead of throwing, so a missing
  // file also fails the comparison below.
  const auto size = std::filesystem::file_size(file.destination(), error);
  std::filesystem::remove(file.destination(), error);
  if (size != file.size()) {
    state.SkipWithError("the download is not the whole file");
    return false;
  }
  state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  return true;
}

}  // namespace

void report_bytes(benchmark::State& state, const ServedFile& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void measure_downloads_in_process(benchmark::State& state, const ServedFile& file,
                                  const Fetch& fetch) {
  long growth_kib = 0;
  for (auto _ : state) {
    // Made before the clock starts, which keeps its /proc accesses out of the measured time.
    const PeakRssGrowth growth;
    const auto start = std::chrono::steady_clock::now();
    const auto result = fetch(file.url(), file.destination());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!result) {
      state.SkipWithError(result.error().display().c_str());
      break;
    }
    // Growths of 5120, 300 and 0 KiB leave 5120, reported as 5 MiB.
    growth_kib = std::max(growth_kib, growth.kib());
    if (!finish_iteration(state, file, elapsed))
      break;
  }
  report_bytes(state, file);
  state.counters["peak_rss_growth_MiB"] = in_mib(growth_kib);
}

void measure_curl_downloads(benchmark::State& state, const ServedFile& file) {
  long peak_kib = 0;
  for (auto _ : state) {
    // Without --fail, curl would save an HTTP error page and still exit with success.
    const CommandRun run =
        run_measured({"curl", "--silent", "--fail", "-o", file.destination().string(), file.url()});
    if (!run.succeeded) {
      state.SkipWithError("curl failed");
      break;
    }
    peak_kib = std::max(peak_kib, run.peak_rss_kib);
    if (!finish_iteration(state, file, run.elapsed))
      break;
  }
  report_bytes(state, file);
  state.counters["peak_rss_MiB"] = in_mib(peak_kib);
}

}  // namespace vorla::bench
