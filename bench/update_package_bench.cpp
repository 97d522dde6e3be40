// The update's two costs on a 200 MB package, each beside the command-line tool that does
// the same, in the same run:
//
// - Downloading it from the loopback file server with download_package and with `curl -o`:
//   the throughput of each and how far each grew in memory. The download streams into its
//   file, so its growth should stay small and not follow the package's size.
// - Checking its signature with verify_minisign and with `minisign -V`, for both kinds of
//   signature the tool makes: the prehashed one (Ed25519 over the package's BLAKE2b-512
//   hash, the tool's default) and the legacy one (Ed25519 over the package itself). The key
//   pair and the signatures are made by the tool at the start of the run.
//
// The package is pseudo-random bytes on /dev/shm when it exists (VORLA_BENCH_DIR chooses
// another folder), so the disk decides neither the download nor the reading.
//
// The memory counters of the signature checks need reading with care: verify_minisign
// maps the package for a legacy signature, and the mapped pages, which are the file's own
// pages already in memory, count in its resident size; minisign reads the package into a
// buffer of its own for a legacy signature.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/download_runs.h"
#include "bench/peak_memory.h"
#include "bench/spawned_command.h"
#include "core/net/download.h"
#include "core/update/minisign.h"
#include "tests/tools/test_files.h"

namespace vorla {
namespace {

constexpr std::uint64_t PACKAGE_SIZE = 200'000'000;
constexpr std::string_view PACKAGE_NAME = "vorla-update.tar.gz";
constexpr int DOWNLOAD_ITERATIONS = 3;
constexpr int VERIFY_ITERATIONS = 5;

enum class Signature { Prehashed, Legacy };

// `size` pseudo-random bytes, made and written 1 MiB at a time.
void write_random_file(const std::filesystem::path& path, std::uint64_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::mt19937_64 generator(17);
  std::vector<std::uint64_t> block((1 << 20) / sizeof(std::uint64_t));
  for (std::uint64_t written = 0; written < size && file;) {
    std::ranges::generate(block, std::ref(generator));
    const std::uint64_t count =
        std::min<std::uint64_t>(size - written, block.size() * sizeof(std::uint64_t));
    file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(count));
    written += count;
  }
  if (!file.flush())
    throw std::runtime_error("cannot write " + path.string());
}

void run_minisign(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "minisign");
  if (!bench::run_measured(arguments).succeeded)
    throw std::runtime_error("minisign " + arguments[1] + " failed");
}

// The package, served for download, with a key pair and both kinds of signature of it.
struct SignedPackage {
  bench::ServedFile file{PACKAGE_NAME,
                         [](const auto& path) { write_random_file(path, PACKAGE_SIZE); }};
  test::TempFolder keys;
  MinisignPublicKey key;

  SignedPackage() {
    run_minisign({"-G", "-W", "-p", public_key_file().string(), "-s", secret_key_file().string()});
    auto parsed = parse_minisign_public_key(test::read_file(public_key_file()));
    if (!parsed)
      throw std::runtime_error("the tool's public key is refused: " + parsed.error().display());
    key = *parsed;
    for (const Signature kind : {Signature::Prehashed, Signature::Legacy}) {
      std::vector<std::string> sign = {"-S",
                                       "-s",
                                       secret_key_file().string(),
                                       "-m",
                                       file.path().string(),
                                       "-x",
                                       signature_file(kind).string(),
                                       "-t",
                                       "vorla 9.9.9"};
      if (kind == Signature::Legacy)
        sign.push_back("-l");
      run_minisign(sign);
    }
  }

  std::filesystem::path public_key_file() const { return keys / "vorla.pub"; }
  std::filesystem::path secret_key_file() const { return keys / "vorla.key"; }
  std::filesystem::path signature_file(Signature kind) const {
    return keys / (kind == Signature::Legacy ? "legacy.minisig" : "prehashed.minisig");
  }
};

const SignedPackage& package() {
  static const SignedPackage shared;
  return shared;
}

void BM_DownloadPackage(benchmark::State& state) {
  bench::measure_downloads_in_process(
      state, package().file, [](const std::string& url, const std::filesystem::path& destination) {
        // The counts go unused: only the download itself is timed.
        return download_package(url, destination, std::uint64_t{1} << 30, {PACKAGE_NAME, "filen"},
                                [](std::uint64_t, std::uint64_t) {});
      });
}

void BM_CurlCommand(benchmark::State& state) {
  bench::measure_curl_downloads(state, package().file);
}

void BM_VerifyMinisign(benchmark::State& state, Signature kind) {
  const SignedPackage& signed_package = package();
  const std::string signature = test::read_file(signed_package.signature_file(kind));
  long growth_kib = 0;
  for (auto _ : state) {
    const bench::PeakRssGrowth growth;
    const auto start = std::chrono::steady_clock::now();
    const auto verified =
        verify_minisign(signed_package.file.path(), signature, signed_package.key);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!verified) {
      state.SkipWithError(verified.error().display().c_str());
      break;
    }
    growth_kib = std::max(growth_kib, growth.kib());
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
  bench::report_bytes(state, signed_package.file);
  state.counters["peak_rss_growth_MiB"] = bench::in_mib(growth_kib);
}

void BM_MinisignCommand(benchmark::State& state, Signature kind) {
  const SignedPackage& signed_package = package();
  long peak_kib = 0;
  for (auto _ : state) {
    const bench::CommandRun run = bench::run_measured(
        {"minisign", "-V", "-q", "-p", signed_package.public_key_file().string(), "-m",
         signed_package.file.path().string(), "-x", signed_package.signature_file(kind).string()});
    if (!run.succeeded) {
      state.SkipWithError("minisign refused the signature");
      break;
    }
    peak_kib = std::max(peak_kib, run.peak_rss_kib);
    state.SetIterationTime(std::chrono::duration<double>(run.elapsed).count());
  }
  bench::report_bytes(state, signed_package.file);
  state.counters["peak_rss_MiB"] = bench::in_mib(peak_kib);
}

// Each run is timed by hand: around the call alone, or from the tool's start to its exit.
void downloads(benchmark::internal::Benchmark* benchmark) {
  benchmark->Iterations(DOWNLOAD_ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
}
void signature_checks(benchmark::internal::Benchmark* benchmark) {
  benchmark->Iterations(VERIFY_ITERATIONS)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DownloadPackage)->Apply(downloads);
BENCHMARK(BM_CurlCommand)->Apply(downloads);
BENCHMARK_CAPTURE(BM_VerifyMinisign, prehashed, Signature::Prehashed)->Apply(signature_checks);
BENCHMARK_CAPTURE(BM_MinisignCommand, prehashed, Signature::Prehashed)->Apply(signature_checks);
BENCHMARK_CAPTURE(BM_VerifyMinisign, legacy, Signature::Legacy)->Apply(signature_checks);
BENCHMARK_CAPTURE(BM_MinisignCommand, legacy, Signature::Legacy)->Apply(signature_checks);

}  // namespace
}  // namespace vorla
