#include "core/util/child_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/util/close_on_exec.h"
#include "core/util/executable_search.h"
#include "core/util/file_descriptor.h"
#include "core/util/forking_thread.h"

extern char** environ;

namespace vorla {
namespace {

// Everything the child needs, made before the fork: after it, the child may not allocate.
struct ExecPlan {
  std::string path;
  std::vector<std::string> arguments;  // the program's name first
  std::vector<std::string> variables;
  std::vector<char*> argv;
  std::vector<char*> environment;
  ChildStreams streams;
  std::string working_folder;
  bool own_process_group;
};

std::vector<std::string> child_variables(const ChildCommand& command) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text = *variable;
    if (!command.environment.contains(std::string(text.substr(0, text.find('=')))))
      variables.emplace_back(text);
  }
  for (const auto& [name, value] : command.environment) {
    if (value)
      variables.push_back(name + "=" + *value);
  }
  return variables;
}

Result<std::string> program_path(const std::filesystem::path& program) {
  if (program.native().find('/') != std::string::npos)
    return program.native();
  if (auto found = find_on_path(program.native()))
    return found->native();
  return fail("not found in PATH");
}

// The null-terminated array of pointers that exec takes, into `strings`.
std::vector<char*> exec_array(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& each : strings)
    pointers.push_back(each.data());
  pointers.push_back(nullptr);
  return pointers;
}

Result<ExecPlan> plan_exec(const ChildCommand& command) {
  ExecPlan plan{
      .path = VORLA_TRY(program_path(command.program)),
      .arguments = {command.program.native()},
      .variables = child_variables(command),
      .argv = {},
      .environment = {},
      .streams = command.streams,
      .working_folder = command.working_folder.native(),
      .own_process_group = command.own_process_group,
  };
  plan.arguments.insert(plan.arguments.end(), command.arguments.begin(), command.arguments.end());
  plan.argv = exec_array(plan.arguments);
  plan.environment = exec_array(plan.variables);
  return plan;
}

// What a child that could not start tells its parent: where it stopped, and errno there.
struct StartFailure {
  enum class Step { Setup, WorkingFolder, Exec } step;
  int error;
};

// In the child: hands the failure to the parent through `report_fd` and ends.
[[noreturn]] void report_and_exit(int report_fd, StartFailure::Step step) {
  const StartFailure failure{step, errno};
  [[maybe_unused]] auto written = write(report_fd, &failure, sizeof failure);
  _exit(127);
}

enum class Life { Owned, Detached };

// Only async-signal-safe calls from here on: the parent has other threads. An owned child
// ends with its parent: SIGKILL when the thread that forked it ends, which is the forking
// thread and so the process; and at once if the parent has already gone.
[[noreturn]] void exec_in_child(const ExecPlan& plan, Life life, pid_t parent, int report_fd) {
  if (life == Life::Owned) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
      report_and_exit(report_fd, StartFailure::Step::Setup);
    if (getppid() != parent)
      _exit(127);
    if (plan.own_process_group && setpgid(0, 0) != 0)
      report_and_exit(report_fd, StartFailure::Step::Setup);
  } else {
    setsid();
  }
  // Signals as a freshly started program expects them: our handlers gone (they would run
  // in this copy of us until exec), SIGPIPE at its default even where we ignore it, and
  // none blocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 &&
        (current.sa_handler != SIG_IGN || signal == SIGPIPE)) {
      sigaction(signal, &default_action, nullptr);
    }
  }
  const int null_in = open("/dev/null", O_RDONLY);
  const int null_out = open("/dev/null", O_WRONLY);
  // dup2 leaves the copy open across exec even where the original is close-on-exec.
  const auto chosen = [](int given, int null) { return given >= 0 ? given : null; };
  if (null_in < 0 || null_out < 0 || dup2(chosen(plan.streams.input, null_in), STDIN_FILENO) < 0 ||
      dup2(chosen(plan.streams.output, null_out), STDOUT_FILENO) < 0 ||
      dup2(chosen(plan.streams.errors, null_out), STDERR_FILENO) < 0) {
    report_and_exit(report_fd, StartFailure::Step::Setup);
  }
  close_inherited_descriptors_on_exec();
  if (!plan.working_folder.empty() && chdir(plan.working_folder.c_str()) != 0)
    report_and_exit(report_fd, StartFailure::Step::WorkingFolder);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigprocmask(SIG_SETMASK, &no_signals, nullptr);
  execve(plan.path.c_str(), plan.argv.data(), plan.environment.data());
  report_and_exit(report_fd, StartFailure::Step::Exec);
}

// The pipe on which a child reports why it could not start; a successful exec closes it
// empty. The child uses the plain numbers: after the fork it only makes system calls.
struct ReportPipe {
  UniqueFd read;
  UniqueFd write;
};

Result<ReportPipe> open_report_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
    return std::unexpected(os_error(errno));
  return ReportPipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// In the parent, once the child holds the write end: waits until the program runs or the
// child reports why it does not.
Result<void> await_start(ReportPipe report, const ExecPlan& plan) {
  report.write.close();
  StartFailure failure{};
  ssize_t got;
  while ((got = read(report.read.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (got != sizeof failure)
    return {};
  if (failure.step == StartFailure::Step::WorkingFolder)
    return fail("could not enter " + plan.working_folder, os_error(failure.error));
  return std::unexpected(os_error(failure.error));
}

void reap(pid_t pid) {
  wait_for_child(pid, nullptr, 0, nullptr);
}

Result<pid_t> fork_planned(const ExecPlan& plan, Life life) {
  ReportPipe report = VORLA_TRY(open_report_pipe());
  const int report_fd = report.write.get();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(report.read.get());
    if (life == Life::Owned)
      exec_in_child(plan, life, parent, report_fd);
    // The middle child: forks the program and leaves it to init.
    const pid_t program = fork();
    if (program == 0)
      exec_in_child(plan, life, parent, report_fd);
    if (program < 0)
      report_and_exit(report_fd, StartFailure::Step::Setup);
    _exit(0);
  }
  if (pid < 0)
    return std::unexpected(os_error(errno));
  if (life == Life::Detached)
    reap(pid);
  if (auto started = await_start(std::move(report), plan); !started) {
    if (life == Life::Owned)
      reap(pid);
    return std::unexpected(std::move(started.error()));
  }
  return pid;
}

}  // namespace

pid_t wait_for_child(pid_t pid, int* wait_status, int options, rusage* usage) {
  pid_t result;
  do {
    result = wait4(pid, wait_status, options, usage);
  } while (result < 0 && errno == EINTR);
  return result;
}

Result<pid_t> fork_owned_child(const ChildCommand& command) {
  const ExecPlan plan = VORLA_TRY(plan_exec(command));
  return on_forking_thread([&] { return fork_planned(plan, Life::Owned); });
}

Result<void> fork_detached_child(const ChildCommand& command) {
  const ExecPlan plan = VORLA_TRY(plan_exec(command));
  VORLA_TRY(on_forking_thread([&] { return fork_planned(plan, Life::Detached); }));
  return {};
}

}  // namespace vorla
