/*
 * Runs a headless Sway or Weston in a temporary folder that serves as home, holds the runtime
 * folder and collects the log. Starting it prepares the folders, spawns the compositor and polls
 * until a client gets through, and for Sway until an output is active as well. The socket paths
 * found on the way become part of the environment given to later programs. Programs are either
 * spawned and kept as children until the session ends, or run to completion for their output.
 */
#include "platform/linux/testing/wayland_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <thread>

#include "core/util/file_descriptor.h"
#include "core/util/run_program.h"

namespace vorla::testing {
namespace {

using namespace std::chrono_literals;

constexpr uid_t NOBODY = 65534;
constexpr auto START_LIMIT = 10s;
constexpr auto STOP_LIMIT = 3s;
constexpr std::chrono::milliseconds COMMAND_LIMIT = 5s;

// A variable of the session, or its removal where the session has none.
std::optional<std::string> unless_empty(const std::string& value) {
  return value.empty() ? std::nullopt : std::optional(value);
}

// Gives the first match in whatever order the folder lists its entries. A folder that cannot be
// read gives none instead of throwing.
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

// The compositor keeps a lock file beside its socket: "wayland-1" matches, "wayland-1.lock" does
// not.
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
  // A round trip needs an answer from the compositor, which a mere connection does not prove.
  const bool answered = wl_display_roundtrip(connection) >= 0;
  wl_display_disconnect(connection);
  return answered;
}

bool has_active_output(const std::string& outputs_json) {
  // With exceptions turned off, broken JSON gives a discarded value, which is not an array and so
  // counts as no output.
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
  // When the test runs as root, the compositor runs as NOBODY, and the folders must be open to
  // that user.
  const bool as_nobody = geteuid() == 0;
  auto session = std::unique_ptr<WaylandSession>(new WaylandSession);
  // mkdtemp writes the final name over the X's, so it needs a string that may be changed.
  std::string pattern = (std::filesystem::temp_directory_path() / "vorla-wayland-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    return fail("cannot make the session's folder", os_error(errno));
  session->folder_ = pattern;
  session->runtime_dir_ = session->folder_ / "runtime";
  // mkdtemp leaves the folder to its owner alone. NOBODY must be able to pass through it to the
  // runtime folder and read the configuration.
  std::filesystem::permissions(session->folder_, std::filesystem::perms(0755));
  // The runtime folder is private to one user, so it has to belong to the user that the compositor
  // runs as.
  if (mkdir(session->runtime_dir_.c_str(), 0700) != 0 ||
      (as_nobody && chown(session->runtime_dir_.c_str(), NOBODY, NOBODY) != 0)) {
    return fail("cannot make the session's runtime folder", os_error(errno));
  }

  std::vector<std::string> arguments;
  EnvironmentChanges environment;
  if (compositor == Compositor::Sway) {
    const auto config = session->folder_ / "sway.conf";
    std::ofstream(config) << "output HEADLESS-1 resolution " << OUTPUT_WIDTH << "x" << OUTPUT_HEIGHT
                          << "\n"
                          << "xwayland disable\n"
                          << "default_border none\n";
    arguments = {"sway", "--config", config.string()};
    // No screen, input device or GPU is needed: wlroots draws in memory with its software
    // renderer.
    environment = {
        {"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}};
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
  VORLA_TRY(session->spawn(arguments, environment, as_nobody));
  // The compositor is the first child. The reference holds because nothing is added to the
  // children while start() runs; the sway() call below goes through run(), which keeps no child.
  ChildProcess& compositor_process = session->children_.front();

  // One deadline for both loops below: if the Wayland socket takes 8 s, the output has 2 s left.
  const auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
  // Called after a fruitless look. It fails if the compositor has ended or time is up; otherwise
  // it sleeps briefly, and its success means to look again.
  const auto waited_too_long = [&](std::string_view what) -> Result<void> {
    // A failed status query counts as still running, which leaves the deadline to end the wait.
    if (compositor_process.try_wait().value_or(std::nullopt)) {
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
      // The full path, which libwayland uses as it stands, lets this process connect although its
      // own XDG_RUNTIME_DIR is another.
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
      // A failure here is no error yet: Sway may not answer at first, so the loop tries again.
      const auto outputs = session->sway("get_outputs");
      if (outputs && has_active_output(*outputs))
        break;
    }
    VORLA_TRY(waited_too_long("active output"));
  }
  return session;
}

WaylandSession::~WaylandSession() {
  // Last started, first stopped, so the programs end before the compositor they are connected to.
  for (auto child = children_.rbegin(); child != children_.rend(); ++child)
    child->stop(STOP_LIMIT);
  // A destructor must not throw, so a folder that cannot be removed is left behind.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// An empty optional removes the variable. While the compositor itself is being started both socket
// paths are still empty, so it does not inherit those of a surrounding desktop. Without DISPLAY, a
// program cannot turn to an X server outside the session.
EnvironmentChanges WaylandSession::environment() const {
  return {{"XDG_RUNTIME_DIR", runtime_dir_.string()},
          {"HOME", folder_.string()},
          {"WAYLAND_DISPLAY", unless_empty(wayland_display_)},
          {"SWAYSOCK", unless_empty(sway_socket_)},
          {"DISPLAY", std::nullopt}};
}

Result<void> WaylandSession::spawn(const std::vector<std::string>& arguments,
                                   const EnvironmentChanges& extra_environment, bool as_nobody) {
  std::vector<std::string> command;
  if (as_nobody) {
    // setpriv changes the user and group, drops the supplementary groups and then becomes the
    // program that follows.
    command = {"setpriv", "--reuid=" + std::to_string(NOBODY), "--regid=" + std::to_string(NOBODY),
               "--clear-groups"};
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  EnvironmentChanges variables = environment();
  // Added last, so these win over the session's own variables of the same name.
  for (const auto& [name, value] : extra_environment)
    variables.insert_or_assign(name, value);

  // Everything the session's programs write goes to one log.
  const UniqueFd log(
      open((folder_ / "session.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!log)
    return fail("cannot open the session's log", os_error(errno));
  // A process group of its own, so that ending the session ends what it started too.
  ChildCommand started = command_line(command);
  // The log is opened for appending, so programs that write at the same time add to its end
  // instead of overwriting one another.
  started.streams = {.output = log.get(), .errors = log.get()};
  started.environment = std::move(variables);
  started.own_process_group = true;
  auto child = ChildProcess::start(started);
  if (!child)
    return fail("cannot start " + arguments.front(), std::move(child.error()));
  children_.push_back(std::move(*child));
  return {};
}

// Waits for the program to end, within COMMAND_LIMIT, and turns an unsuccessful run into an error.
// Unlike spawn(), it returns the output instead of logging it.
Result<std::string> WaylandSession::run(const std::vector<std::string>& arguments) const {
  ChildCommand command = command_line(arguments);
  command.environment = environment();
  const ProgramRun run = VORLA_TRY(run_program(command, {.time_limit = COMMAND_LIMIT}));
  if (!run.succeeded())
    return fail(arguments.front() + " " + run.describe());
  return run.output;
}

Result<std::string> WaylandSession::sway(const std::string& type) const {
  if (sway_socket_.empty())
    return fail("no sway in this session");
  // -r asks for raw JSON, the form that has_active_output() parses.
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
  // Runs as the test's own user, even where the compositor runs as NOBODY.
  return spawn(arguments, {}, false);
}

std::string WaylandSession::compositor_log() const {
  // A log that does not exist yet reads as empty, so error messages can include it at any stage.
  std::ifstream file(folder_ / "session.log");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace vorla::testing
