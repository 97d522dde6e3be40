/*
 * Gathers bytes into blocks and writes each block whole. Callers open the file, append any number
 * of times and then finish, which writes the shorter last block.
 */
#include "core/net/block_writer.h"

#include <fcntl.h>

#include <algorithm>

namespace vorla {

BlockWriter::BlockWriter(const TransferProgress& progress, std::uint64_t expected_size)
    : progress_(progress), expected_size_(expected_size) {
  block_.reserve(BLOCK_SIZE);
}

bool BlockWriter::open(const std::filesystem::path& path) {
  file_ = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  return is_open();
}

bool BlockWriter::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t taken = std::min(bytes.size(), BLOCK_SIZE - block_.size());
    block_.insert(block_.end(), bytes.begin(), bytes.begin() + taken);
    bytes.remove_prefix(taken);
    // A full block is written at once, so the buffer has room on every pass and the loop advances.
    if (block_.size() == BLOCK_SIZE && !write_block())
      return false;
  }
  return true;
}

bool BlockWriter::finish() {
  if (!block_.empty() && !write_block())
    return false;
  return file_.close();
}

bool BlockWriter::write_block() {
  if (!write_all(file_.get(), std::string_view(block_.data(), block_.size())))
    return false;
  written_ += block_.size();
  block_.clear();
  // A 10 MiB body is reported at 4 and 8 MiB; the last 2 MiB go unreported here.
  if (written_ - last_reported_ >= REPORT_INTERVAL) {
    last_reported_ = written_;
    if (progress_)
      progress_(written_, expected_size_);
  }
  return true;
}

}  // namespace vorla
