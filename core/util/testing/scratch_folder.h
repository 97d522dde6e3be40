/*
 * Gives a test its own folder under the system's temporary directory, and helpers that read and
 * write whole files as plain bytes. The folder's name joins the process id, the test suite and the
 * test, which keeps test programs running side by side apart.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace vorla::testing {

// A fresh, empty folder for the running test, removed with its contents afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    // There is a current test only while one runs, so create the folder inside a test or its
    // fixture. A second one in the same test gets the same path and empties the first.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() / ("vorla-" + std::to_string(::getpid()) + "-" +
                                                      test->test_suite_name() + "-" + test->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // A test may have made the folder read-only, which would keep its entries from being removed.
    // Only the folder itself gets its permissions back, not those below it.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

#ifdef VORLA_TESTDATA_DIR
// A fixture file of the folder under test (its `testdata/`).
inline std::string read_testdata(std::string_view name) {
  const auto path = std::filesystem::path(VORLA_TESTDATA_DIR) / name;
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  return read_file(path);
}
#endif

}  // namespace vorla::testing
