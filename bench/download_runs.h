#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>

#include "bench/served_file.h"
#include "core/net/download_error.h"

namespace vorla::bench {

using Fetch = std::function<DownloadResult<void>(const std::string& url,
                                                 const std::filesystem::path& destination)>;

// Reports the file's size, once for each iteration run, as the bytes processed.
void report_bytes(benchmark::State& state, const ServedFile& file);

// Downloads `file` with `fetch` once per iteration and reports the time each took, the
// bytes fetched and peak_rss_growth_MiB: how far this process's resident size rose above
// where it stood before a download. The first download of a run also pays libcurl's and
// OpenSSL's one-time set-up; later ones reuse the heap the first left behind, so the
// largest growth of the run is the one reported. Each download must leave the whole file.
void measure_downloads_in_process(benchmark::State& state, const ServedFile& file,
                                  const Fetch& fetch);

// Downloads `file` with the curl command-line tool (`curl -o`) once per iteration and
// reports the time each took, from curl's start to its exit, the bytes fetched and
// peak_rss_MiB: the whole curl process at its largest, not its growth, since it starts
// from nothing.
void measure_curl_downloads(benchmark::State& state, const ServedFile& file);

}  // namespace vorla::bench
