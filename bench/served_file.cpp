/*
 * Writes a file into one temporary folder, starts the loopback server on that folder, and points
 * downloads at a second one, so a download cannot overwrite its source.
 */
#include "bench/served_file.h"

#include <cstdlib>

namespace vorla::bench {
namespace {

std::filesystem::path bench_base() {
  if (const char* folder = std::getenv("VORLA_BENCH_DIR"))
    return folder;
  if (std::filesystem::is_directory("/dev/shm"))
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

ServedFile::ServedFile(std::string_view name,
                       const std::function<void(const std::filesystem::path&)>& write,
                       std::chrono::seconds server_lifetime)
    : served_(bench_base()), downloads_(bench_base()), path_(served_ / name) {
  ::setenv("no_proxy", "127.0.0.1", 1);
  write(path_);
  // Throws when `write` left no file, before the server starts.
  size_ = std::filesystem::file_size(path_);
  server_ = test::FileServer::start(served_.path(), std::nullopt, server_lifetime);
}

std::string ServedFile::url() const {
  return server_->url() + "/" + path_.filename().string();
}

std::filesystem::path ServedFile::destination() const {
  return downloads_ / path_.filename().string();
}

}  // namespace vorla::bench
