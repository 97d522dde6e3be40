#pragma once

#include <memory>

#include "core/util/error.h"

namespace vorla {

// A descriptor that a thread waiting in poll() watches beside its others, so that another
// thread can wake it. Shared, so that it stays open for whichever of the two lets go last.
class Wakeup {
 public:
  static Result<std::shared_ptr<Wakeup>> create();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  // Readable from wake() until clear().
  int fd() const { return fd_; }
  void wake() const;
  void clear() const;

 private:
  explicit Wakeup(int fd) : fd_(fd) {}

  const int fd_;
};

}  // namespace vorla
