#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tests/tools/file_server.h"
#include "tests/tools/test_files.h"

namespace vorla::bench {

// A file that the loopback file server serves, and a folder for downloads of it. Both are
// on /dev/shm when it exists (VORLA_BENCH_DIR chooses another place), so the disk's
// write-back speed does not decide how fast a download is.
class ServedFile {
 public:
  // `write` makes the file at the path it is given; the server then serves it as `name`
  // for `server_lifetime`.
  ServedFile(std::string_view name, const std::function<void(const std::filesystem::path&)>& write,
             std::chrono::seconds server_lifetime = std::chrono::seconds(600));

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }
  std::string url() const;
  // Where a download of the file is written.
  std::filesystem::path destination() const;

 private:
  test::TempFolder served_;
  test::TempFolder downloads_;
  std::filesystem::path path_;
  std::uint64_t size_;
  std::unique_ptr<test::FileServer> server_;
};

}  // namespace vorla::bench
