#include "core/util/thread.h"

#include <pthread.h>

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
  pthread_setname_np(pthread_self(), name.substr(0, kMaxOsThreadNameBytes).c_str());
#endif
}

Result<void> spawn_detached(std::move_only_function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return {};
  } catch (const std::system_error& error) {
    return fail("failed to create a thread", Error(error.what()));
  }
}

Result<void> spawn_named_thread(std::string name, std::move_only_function<void()> body) {
  auto started = spawn_detached([name, body = std::move(body)]() mutable {
    set_current_thread_name(name);
    body();
  });
  if (!started)
    return fail("failed to spawn thread " + name, std::move(started.error()));
  return {};
}

Result<std::unique_ptr<JoiningThread>> JoiningThread::start(std::string name,
                                                            std::move_only_function<void()> body) {
  std::unique_ptr<JoiningThread> owner(new JoiningThread());
  try {
    owner->thread_ = std::thread([name, body = std::move(body)]() mutable {
      set_current_thread_name(name);
      body();
    });
  } catch (const std::system_error& error) {
    return fail("failed to spawn thread " + name, Error(error.what()));
  }
  return owner;
}

JoiningThread::~JoiningThread() {
  thread_.join();
}

}  // namespace vorla
