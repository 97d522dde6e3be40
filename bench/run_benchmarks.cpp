/*
 * Runs the registered benchmarks; Initialize removes the flags it knows, and any left over end the
 * run with 1.
 */
#include "bench/run_benchmarks.h"

namespace vorla::bench {

int run_benchmarks(int argc, char** argv, ::benchmark::BenchmarkReporter* reporter) {
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  ::benchmark::RunSpecifiedBenchmarks(reporter);
  ::benchmark::Shutdown();
  return 0;
}

}  // namespace vorla::bench
