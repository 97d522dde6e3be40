/*
 * Wraps an eventfd counter, which poll() reports as readable while it is above zero.
 */
#include "platform/linux/wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vorla {

Result<std::shared_ptr<Wakeup>> Wakeup::create() {
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0)
    return fail("eventfd failed", Error(std::strerror(errno)));
  return std::shared_ptr<Wakeup>(new Wakeup(fd));
}

Wakeup::~Wakeup() {
  close(fd_);
}

void Wakeup::wake() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = write(fd_, &one, sizeof one);
}

// One read takes the whole counter back to zero, so three wakes need one clear; with no wake
// pending the nonblocking read returns at once.
void Wakeup::clear() const {
  std::uint64_t count;
  [[maybe_unused]] auto got = read(fd_, &count, sizeof count);
}

}  // namespace vorla
