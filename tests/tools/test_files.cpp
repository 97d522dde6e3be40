/*
 * Gives tests temporary folders, files with predictable contents and a comparable picture of a
 * folder tree. Both file writers go through write_file, and folder_snapshot reads contents through
 * read_file.
 */
#include "tests/tools/test_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace vorla::test {

TempFolder::TempFolder(const std::filesystem::path& base) {
  std::string pattern = (base / "vorla-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The overload taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string pattern_bytes(std::size_t size, std::uint8_t seed) {
  std::string bytes(size, '\0');
  // The i / 4096 term shifts each 4096-byte block by one: byte 0 is 0 and byte 4096 is 1 with seed
  // 0, though i * 131 alone would give 0 for both.
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 4096 + seed) & 0xff);
  return bytes;
}

void write_file(const std::filesystem::path& path, std::string_view contents) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  // Flushing here brings out write errors that the stream's destructor would swallow; a failed
  // open is caught here too.
  if (!file.flush())
    throw std::runtime_error("cannot write " + path.string());
}

void write_sparse_file(const std::filesystem::path& path, std::uintmax_t size) {
  // Emptying the file first leaves no old contents in front of the zeros.
  write_file(path, "");
  std::filesystem::resize_file(path, size);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    // Links are tested first because is_directory follows them, and would report a link to a
    // folder as a folder.
    if (entry.is_symlink())
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      entries[name] = "folder";
    else
      entries[name] = read_file(entry.path()) + " mode " +
                      std::to_string(static_cast<int>(entry.status().permissions()));
  }
  return entries;
}

}  // namespace vorla::test
