/*
 * Stores fuzz inputs as files in one scratch folder per process, for readers that take a path, and
 * aborts the run when a write or a check fails.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("vorla-fuzz-" + std::to_string(::getpid()));
    // Process ids are reused, so an earlier run may have left files under this name.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

std::filesystem::path input_file(std::string_view name, std::string_view input) {
  auto path = scratch_folder() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(input.data(), static_cast<std::streamsize>(input.size()));
  if (!out.flush())
    fail_check("could not write " + path.string());
  return path;
}

void fail_check(std::string_view what) {
  // A string_view need not end in NUL, so the precision bounds what is printed.
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace vorla::fuzz
