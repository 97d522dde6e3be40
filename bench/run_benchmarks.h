#pragma once

#include <benchmark/benchmark.h>

namespace vorla::bench {

// What benchmark::benchmark_main does, for the benchmarks whose main() does more: reads the
// library's flags from the command line, runs the benchmarks they select and reports them to
// `reporter`, or to the console when it is null. Returns main()'s exit code: 1 for a command
// line with arguments the library does not know.
int run_benchmarks(int argc, char** argv, ::benchmark::BenchmarkReporter* reporter = nullptr);

}  // namespace vorla::bench
