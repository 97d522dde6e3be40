#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace vorla::testing {

// Sets the process's time zone (TZ) for the lifetime of the object, then puts back the
// zone that was there before.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* previous = ::getenv("TZ"))
      previous_ = previous;
    use(zone);
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() {
    if (previous_)
      ::setenv("TZ", previous_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

  // Switches to another zone; the destructor still restores the original one.
  void use(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

}  // namespace vorla::testing
