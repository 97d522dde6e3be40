#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "core/util/thread.h"

namespace vorla::testing {

// Whether some thread of this process has the name `name`.
inline bool thread_named(std::string_view name) {
  const auto names = thread_names();
  return std::ranges::find(names, name) != names.end();
}

// Waits up to `timeout` for every thread named `name` to end; false if one is still there.
// A test whose threads outlive it may have them still logging while the program exits.
inline bool wait_for_threads_to_end(std::string_view name,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (thread_named(name)) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vorla::testing
