#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/util/error.h"

namespace vorla {

// Names the calling thread `name` (by convention "vorla-" and a role). Linux keeps at most
// 15 bytes of a thread name, so the system sees longer names cut there.
void set_current_thread_name(const std::string& name);

// The names of this process's threads, the calling one among them. Read from /proc; empty
// where there is none.
std::vector<std::string> thread_names();

// Starts `body` on a new thread named `name`; the std::jthread's stop token reaches the body.
// Fails only when the system cannot create a thread.
Result<std::jthread> start_named_thread(std::string name,
                                        std::move_only_function<void(std::stop_token)> body);

// A thread that is asked to stop and then joined when this is destroyed: its body either
// watches the stop token it is given or is made to end by its owner beforehand.
class JoiningThread {
 public:
  using Body = std::move_only_function<void(std::stop_token)>;

  // Starts `body` on a new thread named `name`. Fails only when the system cannot create one.
  static Result<std::unique_ptr<JoiningThread>> start(std::string name, Body body);
  JoiningThread(const JoiningThread&) = delete;
  JoiningThread& operator=(const JoiningThread&) = delete;

 private:
  JoiningThread() = default;

  std::jthread thread_;
};

}  // namespace vorla
