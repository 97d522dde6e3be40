/*
 * Runs the start-up code against a fake llama-server executable, covering its command line, health
 * polling, the deadline, early exits, executables that cannot run, and process clean-up. FakeLlama
 * scripts the child's behaviour and exposes what it was launched with, and SteppingClock records
 * the pauses the polling asks for. Process ids are probed directly to show that a server is
 * running or has been killed and reaped.
 */
#include "engine/llama/llama_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/llama/testing/llama_test_support.h"

namespace vorla {
namespace {

using nlohmann::json;
using ::testing::Each;
using ::testing::Eq;
using testing::FakeLlama;
using ::testing::SizeIs;
using testing::SteppingClock;

// Signal 0 delivers nothing and only tests the pid. Errors other than ESRCH, such as EPERM, still
// mean the process exists, and so does a killed child not yet waited for, so false also proves
// reaping.
bool process_exists(pid_t pid) {
  return kill(pid, 0) == 0 || errno != ESRCH;
}

// Every child this test process started has been reaped.
bool no_children_left() {
  // waitpid gives 0 while a child is still running and a pid for one that has ended but was not
  // reaped; only with no children at all does it fail with ECHILD.
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

StartedLlama start(const FakeLlama& fake, bool use_gpu = false) {
  auto started = testing::start_fake_llama(fake, {}, use_gpu);
  EXPECT_TRUE(started.has_value()) << started.error().display();
  return std::move(*started);
}

TEST(LlamaServerTest, StartsWithTheFixedCommandLineAndNullStreams) {
  for (const bool use_gpu : {true, false}) {
    FakeLlama fake;
    StartedLlama llama = start(fake, use_gpu);

    const std::string port = std::to_string(llama.server.port());
    const json launch = fake.launch().value_or(json());
    EXPECT_EQ(launch["arguments"],
              json({"-m", fake.model().string(), "--host", "127.0.0.1", "--port", port, "-c",
                    "4096", "-np", "1", "--no-webui", "-ngl", use_gpu ? "99" : "0"}));
    EXPECT_EQ(launch["null_streams"], json({true, true, true}));
    EXPECT_EQ(launch["pid"], llama.server.process_id());
    EXPECT_EQ(llama.client.base_url(), "http://127.0.0.1:" + port);
  }
}

TEST(LlamaServerTest, PollsHealthEveryQuarterSecondUntilItAnswersSuccess) {
  FakeLlama fake(json{{"unhealthy_health_requests", 3}});
  SteppingClock clock;

  auto started = start_llama_server(FakeLlama::executable(), fake.model(), false, clock);

  ASSERT_TRUE(started.has_value()) << started.error().display();
  // At least three, not exactly three: polls made before the fake is listening fail as well and
  // add their own pauses.
  EXPECT_GE(clock.sleeps().size(), 3u);
  EXPECT_THAT(clock.sleeps(), Each(Eq(std::chrono::milliseconds(250))));
  EXPECT_TRUE(process_exists(started->server.process_id()));
}

TEST(LlamaServerTest, ServerThatNeverGetsReadyIsKilledAfterThreeMinutes) {
  // Both limits lie far above the 722 polls made before the loop gives up.
  FakeLlama fake(json{{"unhealthy_health_requests", 1'000'000}, {"max_requests", 1'000'000}});
  // No real pause, so the 721 sleeps cost no waiting.
  SteppingClock clock(std::chrono::milliseconds(0));

  auto started = start_llama_server(FakeLlama::executable(), fake.model(), false, clock);

  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().display(), "llama-server ble ikke klar innen tre minutter");
  // The last poll at exactly 180 s still counts; the one after it gives up.
  EXPECT_THAT(clock.sleeps(), SizeIs(721));
  EXPECT_THAT(clock.sleeps(), Each(Eq(std::chrono::milliseconds(250))));
  EXPECT_TRUE(no_children_left());
  // With no real pauses the child may be killed before it has recorded its launch, so the record
  // is optional here.
  if (const auto launch = fake.launch()) {
    EXPECT_FALSE(process_exists((*launch)["pid"].get<pid_t>()));
  }
}

TEST(LlamaServerTest, ServerThatEndsWhileStartingIsReportedWithItsExitStatus) {
  struct Case {
    json behaviour;
    std::string error;
  };
  const Case cases[] = {
      {{{"exit_code", 3}}, "llama-server avsluttet under oppstart med avslutningskode 3"},
      {{{"exit_signal", SIGTERM}}, "llama-server avsluttet under oppstart med signal 15"},
      // Another program took the port between its choice and the server's start.
      {{{"occupy_port", true}}, "llama-server avsluttet under oppstart med avslutningskode 1"},
  };
  for (const Case& c : cases) {
    FakeLlama fake(c.behaviour);
    auto started = testing::start_fake_llama(fake);
    ASSERT_FALSE(started.has_value()) << c.behaviour;
    EXPECT_EQ(started.error().display(), c.error);
    EXPECT_TRUE(no_children_left());
  }
}

TEST(LlamaServerTest, ExecutableThatCannotRunIsNamedWithTheSystemsReason) {
  FakeLlama fake;
  const std::filesystem::path not_executable = fake.folder() / "llama-server";
  std::ofstream(not_executable) << "#!/bin/sh\n";
  // Readable but without the execute bit, so starting it fails with EACCES, whose system text is
  // "Permission denied".
  std::filesystem::permissions(not_executable, std::filesystem::perms::owner_read);
  const std::filesystem::path missing = fake.folder() / "bin" / "llama-server";

  struct Case {
    std::filesystem::path server;
    std::string error;
  };
  const Case cases[] = {
      {missing, "klarte ikke å starte " + missing.string() + ": No such file or directory"},
      {not_executable, "klarte ikke å starte " + not_executable.string() + ": Permission denied"},
  };
  for (const Case& c : cases) {
    SteppingClock clock;
    auto started = start_llama_server(c.server, fake.model(), false, clock);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().display(), c.error);
    EXPECT_EQ(started.error().causes().size(), 1u);
  }
}

TEST(LlamaServerTest, ServerIsKilledAndReapedWhenDroppedOrReplaced) {
  FakeLlama first_fake;
  FakeLlama second_fake;
  std::optional<LlamaServer> slot = start(first_fake).server;
  const pid_t first = slot->process_id();
  LlamaServer second = start(second_fake).server;
  // Read before the move below, after which `second` no longer holds the process.
  const pid_t second_pid = second.process_id();

  // Assignment has to end the first server while the second keeps running under its new owner.
  slot = std::move(second);
  EXPECT_FALSE(process_exists(first));
  EXPECT_TRUE(process_exists(second_pid));

  slot.reset();
  EXPECT_FALSE(process_exists(second_pid));
  EXPECT_TRUE(no_children_left());
}

}  // namespace
}  // namespace vorla
