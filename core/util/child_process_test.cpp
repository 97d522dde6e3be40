#include "core/util/child_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/util/run_program.h"

namespace vorla {
namespace {

using ::testing::Optional;

ChildProcess start_shell(const std::string& script) {
  auto child = ChildProcess::start({.program = "/bin/sh", .arguments = {"-c", script}});
  EXPECT_TRUE(child.has_value()) << child.error().display();
  return std::move(*child);
}

// Polls until the child has ended; the shell scripts here end at once.
std::optional<ExitStatus> wait_for_end(ChildProcess& child) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    auto ended = child.try_wait();
    EXPECT_TRUE(ended.has_value());
    if (!ended || ended->has_value())
      return ended.value_or(std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

bool process_exists(pid_t pid) {
  return kill(pid, 0) == 0 || errno != ESRCH;
}

TEST(ChildProcessTest, ReportsTheExitCodeAndInheritsTheEnvironment) {
  ASSERT_EQ(setenv("VORLA_CHILD_TEST_CODE", "3", 1), 0);
  ChildProcess child = start_shell("exit \"$VORLA_CHILD_TEST_CODE\"");
  EXPECT_THAT(wait_for_end(child), Optional(ExitStatus{ExitStatus::Kind::Exited, 3}));
  // Once reaped, the status stays and no other process is touched.
  EXPECT_THAT(child.try_wait(), Optional(Optional(ExitStatus{ExitStatus::Kind::Exited, 3})));
  unsetenv("VORLA_CHILD_TEST_CODE");
}

TEST(ChildProcessTest, ReportsTheSignalThatEndedTheChild) {
  ChildProcess child = start_shell("kill -TERM $$");
  EXPECT_THAT(wait_for_end(child), Optional(ExitStatus{ExitStatus::Kind::Signalled, SIGTERM}));
}

TEST(ChildProcessTest, StillRunningChildIsReportedAsSuch) {
  ChildProcess child = start_shell("exec sleep 60");
  EXPECT_THAT(child.try_wait(), Optional(std::optional<ExitStatus>()));
}

TEST(ChildProcessTest, DroppingKillsAndReapsTheChild) {
  pid_t pid = -1;
  {
    ChildProcess child = start_shell("exec sleep 60");
    pid = child.id();
    ASSERT_TRUE(process_exists(pid));
  }
  EXPECT_FALSE(process_exists(pid));
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcessTest, MovingHandsOverOwnership) {
  ChildProcess first = start_shell("exec sleep 60");
  const pid_t pid = first.id();
  ChildProcess second = std::move(first);
  EXPECT_EQ(second.id(), pid);
  EXPECT_TRUE(process_exists(pid));
  second.kill_and_wait();
  EXPECT_THAT(second.try_wait(),
              Optional(Optional(ExitStatus{ExitStatus::Kind::Signalled, SIGKILL})));
  EXPECT_FALSE(process_exists(pid));
}

// Whether `pid` runs: it exists and is not a zombie waiting to be reaped.
bool is_running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return false;
  const auto name_end = line.rfind(") ");
  return name_end != std::string::npos && line.at(name_end + 2) != 'Z';
}

// Waits up to ten seconds, real time, until the thread `thread` of `pid` has gone.
bool wait_until_thread_gone(pid_t pid, pid_t thread) {
  const std::filesystem::path task =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    if (!std::filesystem::exists(task))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Whether a SIGKILL waits to be delivered to `pid`, for the process or any of its threads.
bool has_kill_pending(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long kill_bit = 1ull << (SIGKILL - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
      if (std::stoull(line.substr(7), nullptr, 16) & kill_bit)
        return true;
    }
  }
  return false;
}

// What child_owner writes: its child's process id, and the id of the thread that started it.
struct OwnedChild {
  pid_t pid = -1;
  pid_t starter = -1;
};

// Reads what child_owner writes, once it is there.
std::optional<OwnedChild> read_pid_file(const std::filesystem::path& file) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < give_up) {
    OwnedChild child;
    if (std::ifstream(file) >> child.pid >> child.starter)
      return child;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

// Waits up to `limit` (real time) for `pid`, an orphan reparented to this process, to end,
// and reaps it; returns how it ended.
std::optional<ExitStatus> reap_orphan(pid_t pid, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  do {
    int wait_status = 0;
    if (waitpid(pid, &wait_status, WNOHANG) == pid) {
      if (WIFSIGNALED(wait_status))
        return ExitStatus{ExitStatus::Kind::Signalled, WTERMSIG(wait_status)};
      return ExitStatus{ExitStatus::Kind::Exited, WEXITSTATUS(wait_status)};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < give_up);
  return std::nullopt;
}

TEST(ChildProcessTest, TheChildEndsWithinASecondOnceItsOwnerIsKilled) {
  // Orphans come to this process instead of init, so that the test sees them end.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::filesystem::path pid_file = std::filesystem::path(::testing::TempDir()) /
                                         ("vorla-child-owner-" + std::to_string(getpid()));
  std::filesystem::remove(pid_file);
  auto owner = ChildProcess::start(
      {.program = CHILD_OWNER_PATH, .arguments = {pid_file.string(), "/bin/sleep", "60"}});
  ASSERT_TRUE(owner.has_value()) << owner.error().display();
  const std::optional<OwnedChild> owned = read_pid_file(pid_file);
  ASSERT_TRUE(owned.has_value());
  const pid_t server = owned->pid;
  std::filesystem::remove(pid_file);

  // The owner started it from a thread that has ended since. The end of the thread that
  // forked a child is what a parent-death signal follows, and it is sent before the thread
  // leaves /proc: once it has left, the child runs with no kill on its way.
  ASSERT_TRUE(wait_until_thread_gone(owner->id(), owned->starter));
  EXPECT_TRUE(is_running(server));
  EXPECT_FALSE(has_kill_pending(server));

  ASSERT_EQ(kill(owner->id(), SIGKILL), 0);
  EXPECT_THAT(reap_orphan(server, std::chrono::seconds(1)),
              Optional(ExitStatus{ExitStatus::Kind::Signalled, SIGKILL}));
  EXPECT_THAT(wait_for_end(*owner), Optional(ExitStatus{ExitStatus::Kind::Signalled, SIGKILL}));
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
}

TEST(ChildProcessTest, ProgramsThatCannotRunFailWithTheSystemsReason) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vorla-child-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path not_executable = folder / "script";
  std::ofstream(not_executable) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(
      not_executable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  struct Case {
    std::filesystem::path program;
    std::string reason;
  };
  const Case cases[] = {
      {folder / "missing", "No such file or directory"},
      {not_executable, "Permission denied"},
  };
  for (const Case& c : cases) {
    auto child = ChildProcess::start({.program = c.program});
    ASSERT_FALSE(child.has_value()) << c.program;
    EXPECT_EQ(child.error().display(), c.reason) << c.program;
  }
  std::filesystem::remove_all(folder);
}

// What `command` writes to its standard output, run to its end.
std::string output_of(const ChildCommand& command) {
  auto run = run_program(command, {.time_limit = std::chrono::seconds(10)});
  EXPECT_TRUE(run.has_value()) << run.error().display();
  return run ? run->output : "";
}

TEST(ChildProcessTest, TheEnvironmentIsInheritedWithTheCommandsChanges) {
  ASSERT_EQ(setenv("VORLA_CHILD_TEST_KEPT", "kept", 1), 0);
  ASSERT_EQ(setenv("VORLA_CHILD_TEST_REPLACED", "old", 1), 0);
  ASSERT_EQ(setenv("VORLA_CHILD_TEST_REMOVED", "there", 1), 0);
  const std::string script =
      "echo \"$VORLA_CHILD_TEST_KEPT $VORLA_CHILD_TEST_REPLACED $VORLA_CHILD_TEST_ADDED "
      "${VORLA_CHILD_TEST_REMOVED-unset}\"";
  EXPECT_EQ(output_of({.program = "/bin/sh",
                       .arguments = {"-c", script},
                       .environment = {{"VORLA_CHILD_TEST_REPLACED", "new"},
                                       {"VORLA_CHILD_TEST_ADDED", "added"},
                                       {"VORLA_CHILD_TEST_REMOVED", std::nullopt}}}),
            "kept new added unset\n");
  for (const char* name :
       {"VORLA_CHILD_TEST_KEPT", "VORLA_CHILD_TEST_REPLACED", "VORLA_CHILD_TEST_REMOVED"})
    unsetenv(name);
}

TEST(ChildProcessTest, StartsInTheWorkingFolderGiven) {
  const std::filesystem::path folder = std::filesystem::canonical(::testing::TempDir());
  EXPECT_EQ(output_of({.program = "/bin/pwd", .working_folder = folder}), folder.string() + "\n");

  auto missing = ChildProcess::start({.program = "/bin/pwd", .working_folder = folder / "gone"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(),
            "could not enter " + (folder / "gone").string() + ": No such file or directory");
}

TEST(ChildProcessTest, ABareNameIsSearchedInPath) {
  EXPECT_EQ(output_of({.program = "echo", .arguments = {"found"}}), "found\n");

  auto missing = ChildProcess::start({.program = "vorla-no-such-program"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(), "not found in PATH");
}

TEST(ChildProcessTest, NoDescriptorOfOursReachesTheChild) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);  // without close-on-exec, as a careless library opens them
  const std::string script = "test -e /proc/self/fd/" + std::to_string(ends[1]);
  ChildProcess child = start_shell(script);
  EXPECT_THAT(wait_for_end(child), Optional(ExitStatus{ExitStatus::Kind::Exited, 1}));
  close(ends[0]);
  close(ends[1]);
}

TEST(ChildProcessTest, StopAsksTheGroupToEndAndThenKillsWhatIsLeft) {
  const std::filesystem::path pid_file = std::filesystem::path(::testing::TempDir()) /
                                         ("vorla-child-group-" + std::to_string(getpid()));
  std::filesystem::remove(pid_file);
  // The leader ends on SIGTERM; what it started ignores SIGTERM and must be killed.
  const std::string script = "trap 'exit 7' TERM; (trap '' TERM; exec sleep 60) & echo $! > '" +
                             pid_file.string() + "'; wait";
  auto leader = ChildProcess::start(
      {.program = "/bin/sh", .arguments = {"-c", script}, .own_process_group = true});
  ASSERT_TRUE(leader.has_value()) << leader.error().display();
  pid_t started = -1;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(std::ifstream(pid_file) >> started) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(started, 0);
  ASSERT_TRUE(is_running(started));

  leader->stop(std::chrono::seconds(5));
  EXPECT_THAT(leader->try_wait(), Optional(Optional(ExitStatus{ExitStatus::Kind::Exited, 7})));
  const auto gone_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (is_running(started) && std::chrono::steady_clock::now() < gone_by)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(is_running(started));
  std::filesystem::remove(pid_file);
}

TEST(ChildProcessTest, GivesThePeakResidentSetOnceReaped) {
  // The shell holds 40 MB of text at once.
  ChildProcess child = start_shell("x=$(head -c 40000000 /dev/zero | tr '\\0' a)");
  EXPECT_EQ(child.peak_resident_kib(), std::nullopt);
  ASSERT_THAT(wait_for_end(child), Optional(ExitStatus{ExitStatus::Kind::Exited, 0}));
  EXPECT_GT(child.peak_resident_kib().value_or(0), 40'000'000 / 1024);
}

}  // namespace
}  // namespace vorla
