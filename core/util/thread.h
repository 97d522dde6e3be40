#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/util/error.h"

namespace vorla {

// Names the calling thread `name` (by convention "vorla-" and a role). Linux keeps at most
// 15 bytes of a thread name, so the system sees longer names cut there.
void set_current_thread_name(const std::string& name);

// Starts `body` on a new detached thread. Fails only when the system cannot create one.
Result<void> spawn_detached(std::move_only_function<void()> body);

// As spawn_detached, and names the thread `name` (see set_current_thread_name).
Result<void> spawn_named_thread(std::string name, std::move_only_function<void()> body);

// A thread that is joined when this is destroyed: whoever owns it must first have made its
// body end.
class JoiningThread {
 public:
  // Starts `body` on a new thread named `name`. Fails only when the system cannot create one.
  static Result<std::unique_ptr<JoiningThread>> start(std::string name,
                                                      std::move_only_function<void()> body);
  ~JoiningThread();
  JoiningThread(const JoiningThread&) = delete;
  JoiningThread& operator=(const JoiningThread&) = delete;

 private:
  JoiningThread() = default;

  std::thread thread_;
};

}  // namespace vorla
