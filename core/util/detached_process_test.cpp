/*
 * Starts real shell programs through start_detached_process and watches them from outside, through
 * a trace file they write and a FIFO that holds them until the test lets go. The failure cases
 * check the text of the error instead.
 */
#include "core/util/child_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vorla {
namespace {

namespace fs = std::filesystem;

// A file that does not exist yet reads as "", so polling may begin before the program has created
// its trace.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The program runs apart from the test, so its traces are polled for, in real time.
bool file_becomes(const fs::path& path, const std::string& expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (read_file(path) != expected) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Linux lists children per thread, so the lists of all the threads of this process are joined; ""
// means that none has a child.
std::string children_of_this_process() {
  std::string children;
  for (const auto& task : fs::directory_iterator("/proc/self/task"))
    children += read_file(task.path() / "children");
  return children;
}

class DetachedProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that overlap from sharing a folder.
    folder_ = fs::temp_directory_path() / ("vorla-detached-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(DetachedProcessTest, ReturnsWhileTheProgramRunsAndLeavesNoChildBehind) {
  const auto trace = folder_ / "trace";
  const auto go = folder_ / "go";
  // Opening a FIFO to read blocks until a writer opens it, so the shell cannot finish before the
  // test writes to it.
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  ASSERT_TRUE(start_detached_process(
      {.program = "/bin/sh",
       .arguments = {"-c", "echo started > \"$1\"; read line < \"$2\"; echo done >> \"$1\"",
                     "sh", trace, go}}));

  EXPECT_TRUE(file_becomes(trace, "started\n")) << "it runs on while we go on";
  EXPECT_EQ(children_of_this_process(), "") << "handed to init, not ours to reap";
  // The temporary stream closes at the end of this statement, which flushes the line that the
  // shell's read waits for.
  std::ofstream(go) << "go\n";
  EXPECT_TRUE(file_becomes(trace, "started\ndone\n"));
}

TEST_F(DetachedProcessTest, SaysWhyAProgramCannotStart) {
  auto missing = start_detached_process({.program = "vorla-no-such-program"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(),
            "could not start vorla-no-such-program: not found in PATH");

  const auto not_executable = folder_ / "script";
  // A stream creates files without execute permission, which is what makes the start fail.
  std::ofstream(not_executable) << "#!/bin/sh\n";
  auto refused = start_detached_process({.program = not_executable});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "could not start " + not_executable.string() + ": Permission denied");
}

}  // namespace
}  // namespace vorla
