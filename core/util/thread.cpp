/*
 * Starts threads that name themselves before running their body, and lists the names of the
 * process's threads from /proc. A refusal by the system to create a thread becomes an error result
 * instead of an exception. JoiningThread leaves stopping and joining to its std::jthread member.
 */
#include "core/util/thread.h"

#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace vorla {
namespace {

constexpr std::size_t kMaxOsThreadNameBytes = 15;

}  // namespace

void set_current_thread_name(const std::string& name) {
#if defined(__APPLE__)
  pthread_setname_np(name.c_str());
#else
  // Linux refuses a longer name outright and keeps the old one, so it is cut first.
  pthread_setname_np(pthread_self(), name.substr(0, kMaxOsThreadNameBytes).c_str());
#endif
}

std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  std::error_code error;
  // With an error code given, a missing folder yields an empty range instead of throwing.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::string name;
    // A thread that ended meanwhile has no file left to read, and no name to give.
    if (std::getline(std::ifstream(task.path() / "comm"), name))
      names.push_back(std::move(name));
  }
  return names;
}

Result<std::jthread> start_named_thread(std::string name,
                                        std::move_only_function<void(std::stop_token)> body) {
  try {
    // The name is copied, not moved, because the handler below still needs it.
    return std::jthread([name, body = std::move(body)](std::stop_token stop) mutable {
      set_current_thread_name(name);
      body(std::move(stop));
    });
  } catch (const std::system_error& error) {
    return fail("failed to spawn thread " + name, Error(error.what()));
  }
}

Result<std::unique_ptr<JoiningThread>> JoiningThread::start(std::string name, Body body) {
  std::unique_ptr<JoiningThread> owner(new JoiningThread());
  owner->thread_ = VORLA_TRY(start_named_thread(std::move(name), std::move(body)));
  return owner;
}

}  // namespace vorla
