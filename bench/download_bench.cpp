// Fetches a 1 GB file from the loopback file server with download_file and with the curl
// command-line tool (`curl -o`), one after the other in the same run, and reports the
// throughput of each and how far each grew in memory while fetching.
//
// Downloads land on /dev/shm when it exists (VORLA_BENCH_DIR chooses another folder), so
// the disk's write-back speed does not decide the comparison. The served file is sparse:
// it takes no room, and reading it costs the server next to nothing.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/models/download.h"
#include "tests/tools/file_server.h"
#include "tests/tools/test_files.h"

extern char** environ;

namespace vorla {
namespace {

constexpr std::uint64_t FILE_SIZE = 1'000'000'000;
constexpr int ITERATIONS = 3;

std::filesystem::path download_base() {
  if (const char* folder = std::getenv("VORLA_BENCH_DIR"))
    return folder;
  if (std::filesystem::is_directory("/dev/shm"))
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// The served file and its server, shared by both benchmarks of the run.
struct Fixture {
  test::TempFolder served;
  test::TempFolder downloads{download_base()};
  std::unique_ptr<test::FileServer> server;

  Fixture() {
    ::setenv("no_proxy", "127.0.0.1", 1);
    test::write_sparse_file(served / "big.bin", FILE_SIZE);
    server = test::FileServer::start(served.path(), std::nullopt, std::chrono::seconds(600));
  }
  std::string url() const { return server->url() + "/big.bin"; }
  std::filesystem::path destination() const { return downloads / "big.bin"; }
};

Fixture& fixture() {
  static Fixture shared;
  return shared;
}

// Memory: how far the resident size rose above where it stood just before a fetch. The
// first fetch of a run also pays libcurl's and OpenSSL's one-time set-up; later ones reuse
// the heap the first left behind, so the largest growth is the one reported.

// A field of /proc/self/status in KiB, such as "VmRSS" or "VmHWM".
long status_kib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field) && line[field.size()] == ':')
      return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Makes VmHWM start again from the current resident size.
void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void finish_iteration(benchmark::State& state, std::chrono::steady_clock::duration elapsed) {
  state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  std::filesystem::remove(fixture().destination());
}

void BM_DownloadFile(benchmark::State& state) {
  Fixture& shared = fixture();
  long growth_kib = 0;
  for (auto _ : state) {
    reset_peak_rss();
    const long baseline = status_kib("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const auto result =
        download_file(shared.url(), shared.destination(), FILE_SIZE, "", "big.bin", {});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!result) {
      state.SkipWithError(result.error().display().c_str());
      break;
    }
    growth_kib = std::max(growth_kib, status_kib("VmHWM") - baseline);
    finish_iteration(state, elapsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FILE_SIZE));
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(growth_kib) / 1024;
}

void BM_CurlCommand(benchmark::State& state) {
  Fixture& shared = fixture();
  long peak_kib = 0;
  for (auto _ : state) {
    std::string url = shared.url();
    std::string destination = shared.destination().string();
    char* argv[] = {const_cast<char*>("curl"),
                    const_cast<char*>("--silent"),
                    const_cast<char*>("--fail"),
                    const_cast<char*>("-o"),
                    destination.data(),
                    url.data(),
                    nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start curl");
      break;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
    finish_iteration(state, elapsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FILE_SIZE));
  // The whole curl process at its peak, not its growth: it starts from nothing.
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024;
}

BENCHMARK(BM_DownloadFile)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlCommand)->Iterations(ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorla
