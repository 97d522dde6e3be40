#pragma once

#include <chrono>

namespace vorla::bench {

// User and system time of the whole process, every thread counted.
std::chrono::microseconds process_cpu_time();

}  // namespace vorla::bench
