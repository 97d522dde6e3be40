#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vorla::bench {

// How one run of a program went.
struct CommandRun {
  bool succeeded = false;                         // it started and exited with status 0
  std::chrono::steady_clock::duration elapsed{};  // from just before its start to its exit
  long peak_rss_kib = 0;                          // its largest resident size
};

// Runs a program found on PATH (or at a path) with `arguments` (the program's name first),
// its standard output going to the descriptor `output` (thrown away when -1), and waits for it.
CommandRun run_measured(const std::vector<std::string>& arguments, int output = -1);

}  // namespace vorla::bench
