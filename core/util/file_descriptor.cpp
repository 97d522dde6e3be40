/*
 * Closes owned descriptors and writes whole buffers to a descriptor.
 */
#include "core/util/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace vorla {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    // The old descriptor must be closed before it is overwritten, or it would leak.
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  close();
}

bool UniqueFd::close() {
  if (fd_ < 0)
    return true;
  // fd_ becomes -1 before the close, so even a failed close is not tried again on a number that
  // may since be reused.
  return ::close(std::exchange(fd_, -1)) == 0;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace vorla
