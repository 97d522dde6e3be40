// What a dictation costs beyond speech recognition and a language model: from the key's
// release to the statistics event, for 10 s of 48 kHz stereo, an instant fake engine, the
// built-in rules, a fake paste and a full history (200 entries) and 60 days of statistics
// on the disk.
//
//   BM_ReleaseToStats   the program's own path: the release goes through the hotkey loop to
//                       finish_recording, which stops the audio thread's recording and starts
//                       a pipeline thread (run_pipeline); timed until the shell hears `stats`.
//   BM_Steps/ours       the same steps called one after another on one thread, each timed on
//                       its own (counters, microseconds per dictation): stop (which converts
//                       the recording's last moments; the rest was converted while it ran),
//                       the three statuses, rules cleanup, paste, history and statistics
//                       written.
//   BM_Steps/peer       the same steps with libsoxr (after the same mix-down) converting the
//                       whole recording after the stop, and a plain nlohmann dump(2) into the
//                       files in place, without fsync, for the records.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/state/dictation.h"
#include "app/state/status_control.h"
#include "app/state/status_json.h"
#include "app/state/testing/fake_services.h"
#include "bench/records_fixture.h"
#include "bench/resamplers.h"
#include "core/audio/testing/fake_capture_host.h"
#include "core/pipeline/format_text.h"
#include "core/pipeline/rules_formatter.h"
#include "core/settings/vocabulary.h"

namespace vorla::bench {
namespace {

using Instant = std::chrono::steady_clock::time_point;
using namespace std::chrono_literals;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint16_t kChannels = 2;
constexpr double kSeconds = 10.0;
// Each run records this many dictations, one microphone script each.
constexpr int kDictations = 30;

// About ten seconds of speech, with fillers and a spoken line break for the rules.
constexpr const char* kTranscript =
    "eh jeg tenkte at vi kunne møtes i morgen klokka ti på kontoret i oslo og gå gjennom "
    "planen for neste uke ny linje husk å ta med rapporten fra bergen øh og budsjettet";
constexpr const char* kVocabulary = "Oslo, Bergen, Tromsø, Vorla, Kari Nordmann";

// The windows' side of the measurement: keeps the latest status and notes when the
// statistics event arrives.
class BenchShell final : public Shell {
 public:
  void emit_event(std::string_view name, std::string payload_json) override {
    const Instant now = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(mutex_);
      if (name == "stats") {
        ++stats_events_;
        stats_at_ = now;
      } else if (name == "status") {
        last_status_ = std::move(payload_json);
      }
    }
    changed_.notify_all();
  }
  std::optional<Monitor> primary_monitor() const override { return Monitor{0, 0, 1920, 1080}; }
  std::optional<Monitor> overlay_current_monitor() const override { return std::nullopt; }
  std::optional<PhysicalSize> overlay_outer_size() const override { return PhysicalSize{260, 60}; }
  void show_overlay(std::optional<PhysicalPosition>) override {}
  void hide_overlay() override {}
  void show_main_window() override {}
  void exit(int) override {}
  void restart() override {}

  // Blocks (real time, at most 10 s) until the latest status is `json`.
  bool wait_for_status(std::string_view json) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return last_status_ == json; });
  }
  // Blocks until statistics event number `count` has come; when it came.
  std::optional<Instant> wait_for_stats(int count) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 10s, [&] { return stats_events_ >= count; }))
      return std::nullopt;
    return stats_at_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string last_status_;
  int stats_events_ = 0;
  Instant stats_at_;
};

// What the microphone hears in each dictation.
CapturedAudio heard() {
  return tone(440.0, kRate, kChannels, kSeconds);
}

// 10 s of a 48 kHz stereo tone in 10 ms buffers, once for each dictation of a run. The fake
// delivers them at once; a pause before the last 40 ms lets the audio thread convert what
// came before, as it does while a real device delivers them over 10 s.
FakeCaptureHost::Setup microphone(int dictations) {
  const CapturedAudio audio = heard();
  const std::size_t buffer = kRate / 100 * kChannels;
  const std::size_t last_pause = audio.samples.size() - 4 * buffer;
  std::vector<FakeStreamEvent> script;
  for (std::size_t start = 0; start < audio.samples.size(); start += buffer) {
    if (start == last_pause)
      script.emplace_back(FakeStreamPause{std::chrono::milliseconds(100)});
    const auto first = audio.samples.begin() + static_cast<std::ptrdiff_t>(start);
    script.emplace_back(std::vector<float>(first, first + static_cast<std::ptrdiff_t>(buffer)));
  }
  FakeCaptureHost::Setup setup;
  setup.config = StreamConfig{kRate, kChannels, SampleFormat::F32};
  setup.scripts.assign(static_cast<std::size_t>(dictations), script);
  return setup;
}

// The program's state on fakes, idle with an engine, its records full and on the disk.
struct Program {
  explicit Program(int dictations)
      : host(std::make_shared<FakeCaptureHost>(microphone(dictations))) {
    const AppPaths paths = AppPaths::inside(folder.path());
    write_full_records(paths.history_file, paths.stats_file);
    auto runners = AppRunners::start(*clock);
    if (!runners)
      throw std::runtime_error(runners.error().display());
    state = std::make_shared<AppState>(AppStateParts{
        .shell = shell,
        .audio = spawn_audio_thread(host),
        .paths = paths,
        .setup_services = std::make_shared<testing::FakeSetupServices>(log),
        .desktop = desktop,
        .clock = clock,
        .runners = std::move(*runners),
    });
    Settings settings;
    settings.vocabulary = kVocabulary;
    if (auto saved = state->settings.save(settings); !saved)
      throw std::runtime_error(saved.error().display());
    auto engine = std::make_shared<testing::FakeSpeechEngine>(log, "fake");
    engine->answer = Transcript{kTranscript, kSeconds, 0};
    state->speech_engine.store(engine);
    state->status.store(status::Idle{});
  }
  ~Program() { state->runners.stop(); }

  // Lets the state's timers (the level pump and the overlay's hide), asleep on the clock,
  // run out.
  bool let_timers_run() {
    if (!clock->wait_for_sleepers(1))
      return false;
    clock->advance(1s);
    return clock->wait_until_no_sleepers();
  }

  BenchFolder folder{"dictation-path"};
  std::shared_ptr<testing::CallLog> log = std::make_shared<testing::CallLog>();
  std::shared_ptr<BenchShell> shell = std::make_shared<BenchShell>();
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>(log);
  std::shared_ptr<FakeCaptureHost> host;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<AppState> state;
};

// A converter of bench/resamplers.h by its name.
std::vector<float> (*converter(std::string_view name))(const CapturedAudio&) {
  for (const Resampler& resampler : resamplers()) {
    if (resampler.name == name)
      return resampler.to_mono_16k;
  }
  throw std::invalid_argument("no converter " + std::string(name));
}

void BM_ReleaseToStats(benchmark::State& bench) {
  const std::string recording_json = status_to_json(status::Recording{});
  const std::string idle_json = status_to_json(status::Idle{});
  Program program(kDictations);
  std::jthread hotkey_thread(
      [state = program.state](std::stop_token stop) { hotkey_event_loop(state, stop); });
  int dictation = 0;
  for (auto _ : bench) {
    ++dictation;
    // The key held for the whole recording; the level pump then sleeps on the clock.
    if (!program.desktop->press() || !program.shell->wait_for_status(recording_json) ||
        !program.host->wait_until_played(static_cast<std::size_t>(dictation)) ||
        !program.clock->wait_for_sleepers(1)) {
      bench.SkipWithError("the recording did not start");
      break;
    }
    const Instant released = std::chrono::steady_clock::now();
    program.desktop->release();
    const std::optional<Instant> recorded = program.shell->wait_for_stats(dictation);
    if (!recorded || !program.shell->wait_for_status(idle_json) || !program.let_timers_run()) {
      bench.SkipWithError("the dictation did not finish");
      break;
    }
    bench.SetIterationTime(std::chrono::duration<double>(*recorded - released).count());
  }
}
BENCHMARK(BM_ReleaseToStats)
    ->Iterations(kDictations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The steps of a dictation outside recognition, with the conversion and the records
// exchangeable.
struct PathParts {
  // What is left to convert once the recording has stopped.
  std::function<std::vector<float>(RecordedSpeech&)> convert;
  // Writes the history and the statistics and sends their two events.
  std::function<void(const FinishedDictation&)> record;
};

void run_steps(benchmark::State& bench, Program& program, const PathParts& parts) {
  const std::vector<std::string> terms = vocabulary_terms(kVocabulary);
  const RulesFormatter rules;
  std::map<std::string, double> seconds_by_step;
  int dictation = 0;
  for (auto _ : bench) {
    ++dictation;
    bench.PauseTiming();
    const bool recording = start_capture(program.state->audio).has_value() &&
                           program.host->wait_until_played(static_cast<std::size_t>(dictation));
    bench.ResumeTiming();
    if (!recording) {
      bench.SkipWithError("the recording did not start");
      break;
    }

    Instant mark = std::chrono::steady_clock::now();
    const auto step_done = [&](const char* step) {
      const Instant now = std::chrono::steady_clock::now();
      seconds_by_step[step] += std::chrono::duration<double>(now - mark).count();
      mark = now;
    };
    RecordedSpeech recorded = stop_capture(program.state->audio);
    step_done("stop_us");
    const std::vector<float> samples = parts.convert(recorded);
    benchmark::DoNotOptimize(samples.data());
    step_done("convert_us");
    set_status(program.state, status::Transcribing{});
    set_status(program.state, status::Formatting{});
    set_status(program.state, status::Pasting{});
    step_done("statuses_us");
    const CleanupResult cleaned =
        format_text(rules, kTranscript, terms, Language::No, program.state->clock);
    step_done("cleanup_us");
    (void)program.state->desktop->paste_text(cleaned.text, true);
    step_done("paste_us");
    parts.record(FinishedDictation{
        .raw = kTranscript, .formatted = cleaned.text, .audio_seconds = kSeconds});
    step_done("records_us");

    bench.PauseTiming();
    set_status(program.state, status::Idle{});
    const bool settled = program.let_timers_run();
    bench.ResumeTiming();
    if (!settled) {
      bench.SkipWithError("the overlay's timer did not run");
      break;
    }
  }
  for (const auto& [step, seconds] : seconds_by_step)
    bench.counters[step] = 1e6 * seconds / std::max(dictation, 1);
}

void BM_Steps_ours(benchmark::State& bench) {
  Program program(kDictations);
  AppState& state = *program.state;
  run_steps(bench, program,
            {.convert = [](RecordedSpeech& recorded) { return std::move(recorded.samples); },
             .record =
                 [&](const FinishedDictation& finished) {
                   state.records.record_dictation(finished, [&](RecordChange change) {
                     state.shell->emit_event(change == RecordChange::History ? "history" : "stats",
                                             "null");
                   });
                 }});
}
BENCHMARK(BM_Steps_ours)
    ->Name("BM_Steps/ours")
    ->Iterations(kDictations)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Steps_peer(benchmark::State& bench) {
  Program program(kDictations);
  AppState& state = *program.state;
  PlainRecords records(state.paths.history_file, state.paths.stats_file, false);
  run_steps(bench, program,
            {.convert = [convert = converter("soxr_hq"),
                         audio = heard()](RecordedSpeech&) { return convert(audio); },
             .record =
                 [&](const FinishedDictation& finished) {
                   records.record_dictation(finished);
                   state.shell->emit_event("history", "null");
                   state.shell->emit_event("stats", "null");
                 }});
}
BENCHMARK(BM_Steps_peer)
    ->Name("BM_Steps/peer")
    ->Iterations(kDictations)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorla::bench
