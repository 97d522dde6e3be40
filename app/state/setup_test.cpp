/*
 * Runs whole setup runs against a harness whose downloads, engines and server starts are scripted
 * and leave lines in a log. The tests compare the status events sent to the shell, the order of
 * the log lines, and what is left in the engine, formatter and server slots. Time comes from a
 * fake clock, so the pause after a language-model failure passes only when a test advances it.
 * Tests that must look at a run midway put it on another thread.
 */
#include "app/state/setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <future>

#include "app/state/apply_settings.h"
#include "app/state/shut_down.h"
#include "app/state/status_control.h"
#include "app/state/testing/harness.h"

namespace vorla {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::Gate;
using testing::Harness;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kLoading = R"({"kind":"loading"})";
constexpr const char* kIdle = R"({"kind":"idle"})";

// A whole run for the large model and the local language model, every file present.
const std::vector<std::string> kLargeModelWithLanguageModel = {
    "ensure speech models large",
    "load ggml-nb-whisper-large-q5_0.bin ggml-silero-v5.1.2.bin gpu=true",
    "ensure llama runtime",
    "ensure language model",
    "start llama-server Qwen3-4B-Instruct-2507-Q4_K_M.gguf gpu=true",
    "warm up",
};

// Signal 0 delivers nothing and only asks whether the process exists. A child that has exited but
// was not waited for still exists, so false also shows that it was reaped.
bool process_alive(pid_t pid) {
  return ::kill(pid, 0) == 0;
}

// Starts from default Settings, so a call also resets whatever an earlier one changed. Returns
// void because ASSERT_TRUE compiles only in such functions.
void use_settings(Harness& h, Formatter formatter, SpeechModel model = SpeechModel::Large) {
  Settings settings;
  settings.formatter = formatter;
  settings.model = model;
  ASSERT_TRUE(h.state->settings.save(settings));
}

// Runs setup on the test's thread, as the setup thread would.
void run_to_end(Harness& h) {
  run_setup(h.state);
}

// One loading event comes from the start of the run, the other from just before the engine is
// loaded; both are sent although they are equal. The scripted download reports no progress here,
// so nothing stands between them.
TEST(SetupTest, EverythingPresentWithRulesGoesLoadingLoadingIdle) {
  Harness h;
  run_to_end(h);
  EXPECT_THAT(h.statuses(), ElementsAre(kLoading, kLoading, kIdle));
  EXPECT_THAT(h.log->lines(),
              ElementsAre("ensure speech models large",
                          "load ggml-nb-whisper-large-q5_0.bin ggml-silero-v5.1.2.bin gpu=true"));
  EXPECT_TRUE(h.state->speech_engine.get());
  EXPECT_FALSE(h.state->formatter.get());
}

// No loading event separates the runtime from the language model, because start_language_model
// sets loading only once both are fetched.
TEST(SetupTest, AFirstRunWithTheLocalModelShowsEveryDownload) {
  Harness h;
  use_settings(h, Formatter::Local);
  h.setup->speech_download.reports = {{"ggml-silero-v5.1.2.bin", 0.0f},
                                      {"ggml-nb-whisper-large-q5_0.bin", 0.5f},
                                      {"ggml-nb-whisper-large-q5_0.bin", 1.0f}};
  h.setup->runtime_download.reports = {{"llama.cpp", 1.0f}};
  h.setup->language_download.reports = {{"Qwen3-4B-Instruct-2507-Q4_K_M.gguf", 1.0f}};
  run_to_end(h);
  EXPECT_THAT(
      h.statuses(),
      ElementsAre(
          kLoading, R"({"kind":"downloading","progress":0.0,"file":"ggml-silero-v5.1.2.bin"})",
          R"({"kind":"downloading","progress":0.5,"file":"ggml-nb-whisper-large-q5_0.bin"})",
          R"({"kind":"downloading","progress":1.0,"file":"ggml-nb-whisper-large-q5_0.bin"})",
          kLoading, R"({"kind":"downloading","progress":1.0,"file":"llama.cpp"})",
          R"({"kind":"downloading","progress":1.0,"file":"Qwen3-4B-Instruct-2507-Q4_K_M.gguf"})",
          kLoading, kIdle));
  EXPECT_EQ(h.log->lines(), kLargeModelWithLanguageModel);
  ASSERT_TRUE(h.state->formatter.get());
  EXPECT_EQ(h.state->formatter.get()->name(), "lokal språkmodell");
  ASSERT_EQ(h.setup->server_ids.size(), 1u);
  EXPECT_TRUE(process_alive(h.setup->server_ids[0]));

  // Switching back to the rules stops the server and empties the formatter slot.
  use_settings(h, Formatter::Rules);
  // This run empties the server slot before it branches on the formatter, so the old server ends
  // even though no new one starts.
  run_to_end(h);
  EXPECT_FALSE(h.state->formatter.get());
  EXPECT_FALSE(process_alive(h.setup->server_ids[0]));
}

TEST(SetupTest, TheLanguageModelRunsItsVulkanBuildOnlyWithTheGraphicsCardAllowedAndFound) {
  struct Case {
    bool use_gpu;
    bool device;
    const char* runtime;
  };
  const Case cases[] = {
      {true, true, "ensure llama runtime for vulkan"},
      {true, false, "ensure llama runtime"},
      {false, true, "ensure llama runtime"},
      {false, false, "ensure llama runtime"},
  };
  for (const Case& c : cases) {
    Harness h;
    Settings settings;
    settings.formatter = Formatter::Local;
    settings.use_gpu = c.use_gpu;
    ASSERT_TRUE(h.state->settings.save(settings));
    h.setup->graphics_device = c.device;
    run_to_end(h);
    // Contains compares whole lines, so the plain runtime line does not match the one that ends in
    // "for vulkan".
    EXPECT_THAT(h.log->lines(), Contains(c.runtime)) << c.use_gpu << c.device;
  }
}

TEST(SetupTest, ShuttingDownStopsTheLanguageModelServer) {
  Harness h;
  use_settings(h, Formatter::Local);
  run_to_end(h);
  ASSERT_EQ(h.setup->server_ids.size(), 1u);
  ASSERT_TRUE(process_alive(h.setup->server_ids[0]));

  shut_down(*h.state);
  EXPECT_FALSE(process_alive(h.setup->server_ids[0]));
  EXPECT_FALSE(h.state->formatter.get());
  shut_down(*h.state);  // nothing left to stop
}

TEST(SetupTest, ADownloadFailureStaysWithNoEngine) {
  Harness h;
  // Stands for an engine from an earlier run. run_setup empties the slot before it fetches, so a
  // failed download leaves no engine rather than the old one.
  h.state->speech_engine.store(std::make_shared<testing::FakeSpeechEngine>(h.log, "old"));
  h.setup->speech_download.result =
      std::unexpected(DownloadError(DownloadError::Network{"Could not connect to server"}));
  run_to_end(h);
  const std::string expected_error =
      R"({"kind":"error","message":"Kunne ikke laste ned modellen. Nettverksfeil: Could not connect to server"})";
  EXPECT_THAT(h.statuses(), ElementsAre(kLoading, expected_error));
  EXPECT_FALSE(h.state->speech_engine.get());
  // Far beyond ERROR_DISPLAY_TIME. run_setup reports through set_status, which, unlike set_error,
  // starts no timer that returns to idle.
  h.clock.advance(1h);
  EXPECT_EQ(h.statuses().back(), expected_error) << "no timer clears it";
}

TEST(SetupTest, ADownloadStoppedBecauseTheProgramQuitsShowsNoErrorAndEndsAtOnce) {
  using testing::ScriptedDownload;
  // Pointers to members let one loop stop each download in turn. The first reaches run_setup as a
  // DownloadError; the other two come wrapped in an Error, where stopped_for_quit has to find it
  // through typed_cause.
  const std::pair<const char*, ScriptedDownload testing::FakeSetupServices::*> downloads[] = {
      {"speech model", &testing::FakeSetupServices::speech_download},
      {"language-model runtime", &testing::FakeSetupServices::runtime_download},
      {"language model", &testing::FakeSetupServices::language_download},
  };
  for (const auto& [name, download] : downloads) {
    Harness h;
    use_settings(h, Formatter::Local);
    ((*h.setup).*download).result = std::unexpected(DownloadError(DownloadError::Stopped{}));
    // Shown as an error, the language model's failure would hold the run for seconds.
    auto run = std::async(std::launch::async, [&] { run_to_end(h); });
    // Ten real seconds. The fake clock stands still meanwhile, so a run caught in
    // LANGUAGE_MODEL_ERROR_PAUSE would not end by itself and this would be false.
    const bool ended_at_once = run.wait_for(10s) == std::future_status::ready;
    h.clock.advance(1h);  // lets a run that waits anyway end
    run.wait();
    EXPECT_TRUE(ended_at_once) << name;
    EXPECT_THAT(h.statuses(), Not(Contains(HasSubstr("error")))) << name;
  }
}

TEST(SetupTest, ALoadFailureShowsTheErrorWithItsCauses) {
  Harness h;
  h.setup->load_error = Error("failed to load model", Error("not a whisper model file"));
  run_to_end(h);
  EXPECT_EQ(
      h.statuses().back(),
      R"({"kind":"error","message":"Kunne ikke laste talemodellen. failed to load model: not a whisper model file"})");
}

TEST(SetupTest, ALanguageModelFailureShowsFourSecondsThenIdleWithTheRules) {
  Harness h;
  use_settings(h, Formatter::Local);
  h.setup->server_error = Error("llama-server was not ready within 180 s");
  std::thread setup([&] { run_to_end(h); });
  const std::string error =
      R"({"kind":"error","message":"Språkmodellen er ikke tilgjengelig, bruker regler. llama-server was not ready within 180 s"})";
  ASSERT_TRUE(h.shell->wait_until([&](const auto& lines) {
    return testing::last_status_is(lines, error);
  })) << ::testing::PrintToString(h.statuses());
  // The timers, with four overlay hides (loading, loading, loading, error), and the
  // 4-second pause.
  ASSERT_TRUE(h.clock.wait_for_sleepers(2));
  // One millisecond short of the 4-second pause, then exactly on it, which pins its length from
  // both sides.
  h.clock.advance(3999ms);
  EXPECT_EQ(h.statuses().back(), error);
  h.clock.advance(1ms);
  // Idle is stored on the setup thread, so it is certain only after the join.
  setup.join();
  EXPECT_EQ(h.statuses().back(), kIdle);
  EXPECT_TRUE(h.state->speech_engine.get());
  EXPECT_FALSE(h.state->formatter.get());
}

// Held inside the speech download, the run has already read the model but not the formatter, which
// it reads after the engine is loaded. So the change to Small is ignored while the change to Local
// takes effect, and the log shows the large model together with the language model.
TEST(SetupTest, RequestsDuringARunAreDroppedAndItKeepsTheModelItRead) {
  Harness h;
  Gate download;
  h.setup->hold_speech_download = &download;
  start_setup(h.state);
  ASSERT_TRUE(download.wait_for_arrival());

  start_setup(h.state);  // a retry: dropped
  Settings changed = h.state->settings.current();
  changed.model = SpeechModel::Small;
  changed.formatter = Formatter::Local;  // read later by the running sequence
  ASSERT_TRUE(apply_settings(h.state, changed));
  download.open();

  ASSERT_TRUE(h.shell->wait_until(
      [&](const auto& lines) { return testing::last_status_is(lines, kIdle); }));
  // Idle is set before setup_running is cleared, so seeing idle does not yet mean that the run has
  // ended.
  while (h.state->setup_running.load())
    std::this_thread::yield();
  EXPECT_EQ(h.log->lines(), kLargeModelWithLanguageModel);
}

}  // namespace
}  // namespace vorla
