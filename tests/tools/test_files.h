#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace vorla::test {

// A fresh folder under `base` (the system's temporary folder by default), removed with
// everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path());
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// `size` bytes that differ from position to position and from seed to seed, so a
// misplaced or missing block shows.
std::string pattern_bytes(std::size_t size, std::uint8_t seed = 0);

// Writes `contents` to `path`, creating missing folders; throws on failure.
void write_file(const std::filesystem::path& path, std::string_view contents);

// A file of `size` zero bytes that takes no room on disk, creating missing folders.
void write_sparse_file(const std::filesystem::path& path, std::uintmax_t size);

// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Every path under `folder` with what it is: a file's contents and mode, a link's target,
// or "folder". Two snapshots are equal when nothing in the tree changed.
std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& folder);

}  // namespace vorla::test
