/*
 * Runs real shell scripts through run_program and checks what comes back. A script that ends by
 * itself gives a ProgramRun whatever its exit code, while an overrun time limit or a program that
 * cannot be started gives an error. Where time matters, the bound lies well below the script's own
 * sleep, so passing shows that the run did not wait for the sleep.
 */
#include "core/util/run_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vorla {
namespace {

Result<ProgramRun> run_shell(const std::string& script, RunOptions options) {
  return run_program({.program = "/bin/sh", .arguments = {"-c", script}}, options);
}

TEST(RunProgramTest, FeedsTheInputAndCollectsOutputErrorsAndExitCode) {
  // Larger than a pipe's buffer both ways, so that writing and reading must interleave.
  const std::string input(1 << 20, 'x');
  // cat ends only at the end of its input, so the echo is reached only if the run closes standard
  // input after writing.
  auto run = run_shell("cat; echo oops >&2; exit 3",
                       {.input = input, .time_limit = std::chrono::seconds(10)});
  ASSERT_TRUE(run) << run.error().display();
  EXPECT_EQ(run->output, input);
  EXPECT_EQ(run->errors, "oops\n");
  EXPECT_FALSE(run->succeeded());
  // The trailing newline kept in `errors` is left out of the description.
  EXPECT_EQ(run->describe(), "exited with 3: oops");
}

TEST(RunProgramTest, AProgramThatOutlivesItsTimeIsKilledAndReportedAsSuch) {
  const auto started = std::chrono::steady_clock::now();
  // exec turns the shell itself into sleep, so the process that is killed is the one that sleeps.
  auto run = run_shell("exec sleep 30", {.time_limit = std::chrono::milliseconds(200)});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().display(), "sh did not end within 200 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(RunProgramTest, AProgramThatIgnoresItsInputDoesNotHurtTheCaller) {
  // The reader is gone before the input is written: no SIGPIPE ends the test.
  const std::string input(1 << 20, 'y');
  auto run =
      run_shell("exec 0<&-; exit 0", {.input = input, .time_limit = std::chrono::seconds(10)});
  ASSERT_TRUE(run) << run.error().display();
  EXPECT_TRUE(run->succeeded());
}

TEST(RunProgramTest, OutputBeyondTheLimitIsDropped) {
  auto run = run_shell("head -c 100000 /dev/zero", {.output_limit = 1000});
  ASSERT_TRUE(run) << run.error().display();
  // All 100000 bytes must still be read, though 1000 are kept: they exceed the 64 KiB a Linux pipe
  // holds by default, so head would otherwise block.
  EXPECT_EQ(run->output.size(), 1000u);
  EXPECT_TRUE(run->succeeded()) << "the program could write all it had";
}

TEST(RunProgramTest, AProgramLeavingAChildBehindEndsTheRunWithWhatItWrote) {
  const auto started = std::chrono::steady_clock::now();
  // The child keeps both pipes open, as wl-copy's server does.
  auto run = run_shell("echo said; echo warned >&2; sleep 5 & exit 4",
                       {.time_limit = std::chrono::seconds(3)});
  ASSERT_TRUE(run) << run.error().display();
  EXPECT_EQ(run->describe(), "exited with 4: warned");
  EXPECT_EQ(run->output, "said\n");
  // The sleep holds the pipes for 5 s and the limit is 3 s, so ending within 2 s means the shell's
  // exit ended the run.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(RunProgramTest, AMissingProgramFailsWithTheSystemsReason) {
  auto run = run_program({.program = "/nonexistent/program"}, {});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().display(), "could not start program: No such file or directory");
}

}  // namespace
}  // namespace vorla
