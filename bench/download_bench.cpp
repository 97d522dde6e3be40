// Fetches a 1 GB file from the loopback file server with download_file and with the curl
// command-line tool (`curl -o`), one after the other in the same run, and reports the
// throughput of each and how far each grew in memory while fetching.
//
// Downloads land on /dev/shm when it exists (VORLA_BENCH_DIR chooses another folder), so
// the disk's write-back speed does not decide the comparison. The served file is sparse:
// it takes no room, and reading it costs the server next to nothing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/download_runs.h"
#include "core/net/download.h"
#include "tests/tools/test_files.h"

namespace vorla {
namespace {

constexpr std::uint64_t FILE_SIZE = 1'000'000'000;
constexpr int ITERATIONS = 3;

const bench::ServedFile& served_file() {
  static const bench::ServedFile file(
      "big.bin", [](const auto& path) { test::write_sparse_file(path, FILE_SIZE); });
  return file;
}

void BM_DownloadFile(benchmark::State& state) {
  bench::measure_downloads_in_process(
      state, served_file(), [](const std::string& url, const std::filesystem::path& destination) {
        return download_file(url, destination, FILE_SIZE, "", {"big.bin", "filen"}, {});
      });
}

void BM_CurlCommand(benchmark::State& state) {
  bench::measure_curl_downloads(state, served_file());
}

BENCHMARK(BM_DownloadFile)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlCommand)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorla
