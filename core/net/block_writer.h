#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/download.h"
#include "core/util/file_descriptor.h"

namespace vorla {

// Streams a download's body into its part file: bytes gather in one reused 1 MiB buffer,
// each full block is written whole, and after each block `progress` hears the count (with
// the file's expected size) once at least 4 MiB have been written since it last did.
class BlockWriter {
 public:
  static constexpr std::size_t BLOCK_SIZE = 1 << 20;
  static constexpr std::uint64_t REPORT_INTERVAL = 4 << 20;

  BlockWriter(const TransferProgress& progress, std::uint64_t expected_size);

  // Creates or truncates the file (0666 less the umask). On false, errno tells why.
  bool open(const std::filesystem::path& path);
  bool is_open() const { return static_cast<bool>(file_); }

  // On false, errno tells why.
  bool append(std::string_view bytes);
  // Writes what is left in the buffer and closes the file. On false, errno tells why.
  bool finish();

  std::uint64_t written() const { return written_; }

 private:
  bool write_block();

  const TransferProgress& progress_;
  const std::uint64_t expected_size_;
  UniqueFd file_;
  std::vector<char> block_;
  std::uint64_t written_ = 0;
  std::uint64_t last_reported_ = 0;
};

}  // namespace vorla
