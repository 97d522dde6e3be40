#include "core/util/forking_thread.h"

#include <pthread.h>
#include <signal.h>

#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/util/channel.h"
#include "core/util/oneshot.h"
#include "core/util/thread.h"

namespace vorla {
namespace {

// Linux sends a child its parent-death signal when the thread that forked it ends, not the
// process, and the threads that ask for children (a setup run, for one) end long before the
// children should; this one ends only when the process does. Its signals stay blocked, so
// that no handler of ours runs on it.
class ForkingThread {
 public:
  static ForkingThread& instance() {
    static ForkingThread forking;
    return forking;
  }

  Result<pid_t> run(const std::function<Result<pid_t>()>& fork_child) {
    auto [reply, answer] = make_oneshot<Result<pid_t>>();
    jobs_->send(Job{&fork_child, std::move(reply)});
    auto forked = std::move(answer).recv();
    if (!forked)
      return fail("the thread that starts child processes has ended");
    return std::move(*forked);
  }

 private:
  struct Job {
    const std::function<Result<pid_t>()>* fork_child;  // the caller waits for the answer
    OneshotSender<Result<pid_t>> reply;
  };

  ForkingThread() {
    auto [jobs, queue] = make_channel<Job>();
    jobs_.emplace(std::move(jobs));
    sigset_t all;
    sigfillset(&all);
    sigset_t caller;
    pthread_sigmask(SIG_SETMASK, &all, &caller);  // the new thread inherits the mask
    try {
      thread_ = std::thread([queue = std::move(queue)]() mutable {
        set_current_thread_name(std::string(CHILD_FORKING_THREAD_NAME));
        while (auto job = queue.recv())
          std::move(job->reply).send((*job->fork_child)());
      });
    } catch (const std::system_error&) {
      pthread_sigmask(SIG_SETMASK, &caller, nullptr);
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &caller, nullptr);
  }

  ~ForkingThread() {
    jobs_.reset();
    thread_.join();
  }

  std::optional<Sender<Job>> jobs_;
  std::thread thread_;
};

}  // namespace

Result<pid_t> on_forking_thread(const std::function<Result<pid_t>()>& fork_child) {
  ForkingThread* forking = nullptr;
  try {
    forking = &ForkingThread::instance();
  } catch (const std::system_error& error) {
    return fail("could not start the thread that starts child processes", Error(error.what()));
  }
  return forking->run(fork_child);
}

}  // namespace vorla
