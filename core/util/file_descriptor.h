#pragma once

#include <string_view>
#include <utility>

namespace vorla {

// Owns one open file descriptor and closes it when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes now and reports whether the close succeeded; errno tells why not.
  bool close();

 private:
  int fd_ = -1;
};

// Writes every byte, retrying short writes and interrupted calls. On false, errno tells why.
bool write_all(int fd, std::string_view bytes);

}  // namespace vorla
