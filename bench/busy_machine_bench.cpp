// Key release to text on the small model's real-size stand-in while other programs keep the
// processors busy: 0, 1, 2 and 8 processes that do nothing but spin, as a parallel build or
// a video call would load the machine. Beside each slowdown stands the one a fair share of the
// processors gives: the transcription's threads and the busy processes, all runnable, share
// the processors this program may use equally.
//
//   busy_machine_bench --measure MODEL
//       one transcription in a child of its own, reported on standard output
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/child_report.h"
#include "bench/release_to_text.h"
#include "bench/released_models.h"
#include "bench/run_benchmarks.h"
#include "core/util/processor_cores.h"
#include "engine/whisper/whisper_params.h"

namespace {

using namespace vorla;

constexpr std::string_view MEASURE = "--measure";
// A busy process ends by itself after this long, should this program die without ending it.
constexpr unsigned kBusyLimitSeconds = 1800;

// Processes that spin on the processors until the object goes.
class BusyLoops {
 public:
  explicit BusyLoops(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(kBusyLimitSeconds);
        volatile unsigned long spins = 0;
        while (true)
          spins = spins + 1;
      }
      if (pid > 0)
        pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (const pid_t pid : pids_)
      kill(pid, SIGKILL);
    for (const pid_t pid : pids_)
      waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

  bool all_started(int count) const { return static_cast<int>(pids_.size()) == count; }

 private:
  std::vector<pid_t> pids_;
};

// How much longer a transcription with `threads` workers takes beside `busy` spinning
// processes on `processors` than alone, when every runnable thread gets the same share.
double fair_slowdown(int threads, int busy, int processors) {
  const double share = std::min(1.0, double(processors) / double(threads + busy));
  return std::min(threads, processors) / (threads * share);
}

std::optional<double> quiet_ms;

void BM_BusyMachine(benchmark::State& state) {
  const int busy = static_cast<int>(state.range(0));
  const auto model = bench::released_model_file(bench::SMALL_MODEL);
  if (!model) {
    state.SkipWithError(model.error().display().c_str());
    return;
  }
  const int threads = whisper_thread_count();
  const int processors = std::max<int>(1, static_cast<int>(usable_processor_cores().size()));
  for (auto _ : state) {
    const BusyLoops loops(busy);
    if (!loops.all_started(busy)) {
      state.SkipWithError("cannot start the busy processes");
      return;
    }
    auto report = bench::run_child_report({std::string(MEASURE), model->string()});
    if (!report) {
      state.SkipWithError(report.error().display().c_str());
      return;
    }
    const double release_ms = (*report)["release_ms"];
    if (busy == 0)
      quiet_ms = release_ms;
    state.SetIterationTime(release_ms / 1000);
    state.counters["threads"] = threads;
    state.counters["fair_slowdown"] = fair_slowdown(threads, busy, processors);
    if (quiet_ms)
      state.counters["slowdown"] = release_ms / *quiet_ms;
  }
}
BENCHMARK(BM_BusyMachine)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

Result<double> measure_release_ms(const std::string& model) {
  const auto speech = VORLA_TRY(bench::ten_seconds_of_speech());
  return bench::release_to_text_ms(model, speech);
}

int measure(const std::string& model) {
  const auto release_ms = measure_release_ms(model);
  if (!release_ms) {
    std::fprintf(stderr, "%s\n", release_ms.error().display().c_str());
    return 1;
  }
  bench::print_report({{"release_ms", *release_ms}});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1] == MEASURE)
    return measure(argv[2]);
  return bench::run_benchmarks(argc, argv);
}
