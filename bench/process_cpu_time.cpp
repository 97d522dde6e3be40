/*
 * Asks the kernel for the process's resource usage and adds its user and system times, as
 * microseconds.
 */
#include "bench/process_cpu_time.h"

#include <sys/resource.h>

namespace vorla::bench {

std::chrono::microseconds process_cpu_time() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto to_us = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return to_us(usage.ru_utime) + to_us(usage.ru_stime);
}

}  // namespace vorla::bench
