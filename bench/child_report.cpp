/*
 * Passes figures from a measuring child to its parent as text: the child prints name and value
 * pairs, and the parent collects them through a temporary file.
 */
#include "bench/child_report.h"

#include <cstdio>
#include <memory>

#include "bench/peak_memory.h"
#include "bench/spawned_command.h"

namespace vorla::bench {

void print_report(const Report& report) {
  for (const auto& [name, value] : report)
    std::printf("%s %.3f\n", name.c_str(), value);
}

Result<Report> run_child_report(const std::vector<std::string>& arguments) {
  std::FILE* output = std::tmpfile();
  if (output == nullptr)
    return fail("cannot make a temporary file");
  // Closes the file on every return path, which also deletes it.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(output, std::fclose);
  std::vector<std::string> command = {"/proc/self/exe"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const CommandRun run = run_measured(command, fileno(output));
  if (!run.succeeded)
    return fail("the measuring child failed");
  // The child's writes moved the shared file offset to the end, so reading has to start over.
  std::rewind(output);
  Report report{{"peak_MiB", in_mib(run.peak_rss_kib)}};
  char name[64];
  double value = 0;
  // Reads up to 63 characters to leave room for the terminator, and stops at the first pair that
  // does not parse; a repeated name keeps its last value.
  while (std::fscanf(output, "%63s %lf", name, &value) == 2)
    report[name] = value;
  return report;
}

}  // namespace vorla::bench
