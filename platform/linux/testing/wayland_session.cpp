#include "platform/linux/testing/wayland_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <thread>

#include "core/util/run_program.h"

extern char** environ;

namespace vorla::testing {
namespace {

using namespace std::chrono_literals;

constexpr uid_t NOBODY = 65534;
constexpr auto START_LIMIT = 10s;
constexpr auto STOP_LIMIT = 3s;
constexpr std::chrono::milliseconds COMMAND_LIMIT = 5s;

// The session's own variables replace the caller's.
constexpr std::array SESSION_VARIABLES{
    "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "SWAYSOCK=", "DISPLAY=", "HOME="};

bool child_ended(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Ends the process group that `leader` leads, and waits for the leader.
void end_group(pid_t leader) {
  kill(-leader, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + STOP_LIMIT;
  while (!child_ended(leader)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-leader, SIGKILL);
      waitpid(leader, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  // The rest of the group (a terminal's shell, weston's helpers) follows the signal.
  kill(-leader, SIGKILL);
}

std::optional<std::string> find_in(const std::filesystem::path& folder,
                                   bool (*matches)(std::string_view)) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (matches(name))
      return name;
  }
  return std::nullopt;
}

bool is_wayland_socket(std::string_view name) {
  return name.starts_with("wayland-") && !name.ends_with(".lock");
}

bool is_sway_socket(std::string_view name) {
  return name.starts_with("sway-ipc.") && name.ends_with(".sock");
}

// Whether a client gets through to the compositor: its socket may exist a moment before
// it listens.
bool accepts_clients(const std::string& display) {
  wl_display* connection = wl_display_connect(display.c_str());
  if (connection == nullptr)
    return false;
  const bool answered = wl_display_roundtrip(connection) >= 0;
  wl_display_disconnect(connection);
  return answered;
}

bool has_active_output(const std::string& outputs_json) {
  const auto outputs = nlohmann::json::parse(outputs_json, nullptr, false);
  if (!outputs.is_array())
    return false;
  for (const auto& output : outputs) {
    if (output.value("active", false))
      return true;
  }
  return false;
}

}  // namespace

Result<std::unique_ptr<WaylandSession>> WaylandSession::start(Compositor compositor) {
  const bool as_nobody = geteuid() == 0;
  auto session = std::unique_ptr<WaylandSession>(new WaylandSession);
  std::string pattern = (std::filesystem::temp_directory_path() / "vorla-wayland-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    return fail("cannot make the session's folder", os_error(errno));
  session->folder_ = pattern;
  session->runtime_dir_ = session->folder_ / "runtime";
  std::filesystem::permissions(session->folder_, std::filesystem::perms(0755));
  if (mkdir(session->runtime_dir_.c_str(), 0700) != 0 ||
      (as_nobody && chown(session->runtime_dir_.c_str(), NOBODY, NOBODY) != 0)) {
    return fail("cannot make the session's runtime folder", os_error(errno));
  }

  std::vector<std::string> arguments;
  std::vector<std::string> environment = {"HOME=" + session->folder_.string()};
  if (compositor == Compositor::Sway) {
    const auto config = session->folder_ / "sway.conf";
    std::ofstream(config) << "output HEADLESS-1 resolution " << OUTPUT_WIDTH << "x" << OUTPUT_HEIGHT
                          << "\n"
                          << "xwayland disable\n"
                          << "default_border none\n";
    arguments = {"sway", "--config", config.string()};
    environment.insert(environment.end(), {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                           "WLR_RENDERER=pixman"});
  } else {
    arguments = {"weston",
                 "--backend=headless-backend.so",
                 "--socket=wayland-1",
                 "--no-config",
                 "--width=" + std::to_string(OUTPUT_WIDTH),
                 "--height=" + std::to_string(OUTPUT_HEIGHT),
                 "--use-pixman",
                 "--idle-time=0"};
  }
  const pid_t leader = VORLA_TRY(session->spawn(arguments, environment, as_nobody));

  const auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
  const auto waited_too_long = [&](std::string_view what) -> Result<void> {
    if (child_ended(leader)) {
      session->process_groups_.clear();
      return fail(arguments.front() + " ended before " + std::string(what) + ": " +
                  session->compositor_log());
    }
    if (std::chrono::steady_clock::now() > deadline)
      return fail(arguments.front() + " gave no " + std::string(what) +
                  " in time: " + session->compositor_log());
    std::this_thread::sleep_for(20ms);
    return {};
  };

  while (true) {
    if (const auto name = find_in(session->runtime_dir_, is_wayland_socket)) {
      session->wayland_display_ = (session->runtime_dir_ / *name).string();
      if (accepts_clients(session->wayland_display_))
        break;
    }
    VORLA_TRY(waited_too_long("Wayland socket"));
  }
  if (compositor == Compositor::Weston)
    return session;

  while (true) {
    if (const auto name = find_in(session->runtime_dir_, is_sway_socket)) {
      session->sway_socket_ = (session->runtime_dir_ / *name).string();
      const auto outputs = session->sway("get_outputs");
      if (outputs && has_active_output(*outputs))
        break;
    }
    VORLA_TRY(waited_too_long("active output"));
  }
  return session;
}

WaylandSession::~WaylandSession() {
  for (auto leader = process_groups_.rbegin(); leader != process_groups_.rend(); ++leader)
    end_group(*leader);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> WaylandSession::environment() const {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text = *variable;
    bool replaced = false;
    for (const std::string_view name : SESSION_VARIABLES)
      replaced = replaced || text.starts_with(name);
    if (!replaced)
      variables.emplace_back(text);
  }
  variables.push_back("XDG_RUNTIME_DIR=" + runtime_dir_.string());
  variables.push_back("HOME=" + folder_.string());
  if (!wayland_display_.empty())
    variables.push_back("WAYLAND_DISPLAY=" + wayland_display_);
  if (!sway_socket_.empty())
    variables.push_back("SWAYSOCK=" + sway_socket_);
  return variables;
}

Result<pid_t> WaylandSession::spawn(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& extra_environment,
                                    bool as_nobody) {
  std::vector<std::string> command;
  if (as_nobody) {
    command = {"setpriv", "--reuid=" + std::to_string(NOBODY), "--regid=" + std::to_string(NOBODY),
               "--clear-groups"};
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : command)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables = environment();
  std::erase_if(variables, [&](const std::string& variable) {
    const std::string name = variable.substr(0, variable.find('=') + 1);
    return std::ranges::any_of(extra_environment,
                               [&](const std::string& extra) { return extra.starts_with(name); });
  });
  variables.insert(variables.end(), extra_environment.begin(), extra_environment.end());
  std::vector<char*> envp;
  for (auto& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  // Everything the session's programs write goes to one log.
  const std::string log = (folder_ / "session.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // A process group of its own, so that ending the session ends what it started too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return fail("cannot start " + arguments.front(), os_error(spawned));
  process_groups_.push_back(pid);
  return pid;
}

Result<std::string> WaylandSession::run(const std::vector<std::string>& arguments) const {
  // env(1) gives the program the session's variables and searches PATH for it.
  std::vector<std::string> command;
  for (const std::string& variable : environment()) {
    const bool session_variable = std::ranges::any_of(
        SESSION_VARIABLES, [&](std::string_view name) { return variable.starts_with(name); });
    if (session_variable)
      command.push_back(variable);
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  const ProgramRun run =
      VORLA_TRY(run_program("/usr/bin/env", command, {.time_limit = COMMAND_LIMIT}));
  if (!run.succeeded())
    return fail(arguments.front() + " " + run.describe());
  return run.output;
}

Result<std::string> WaylandSession::sway(const std::string& type) const {
  if (sway_socket_.empty())
    return fail("no sway in this session");
  return run({"swaymsg", "-s", sway_socket_, "-r", "-t", type});
}

Result<void> WaylandSession::sway_command(const std::string& command) const {
  if (sway_socket_.empty())
    return fail("no sway in this session");
  // swaymsg exits with 2 when sway refuses the command.
  VORLA_TRY(run({"swaymsg", "-s", sway_socket_, command}));
  return {};
}

Result<void> WaylandSession::launch(const std::vector<std::string>& arguments) {
  VORLA_TRY(spawn(arguments, {}, false));
  return {};
}

std::string WaylandSession::compositor_log() const {
  std::ifstream file(folder_ / "session.log");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace vorla::testing
