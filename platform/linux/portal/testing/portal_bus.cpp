/*
 * Runs a dbus-daemon of its own and a python-dbusmock portal on it, so that portal clients can be
 * tested without a desktop. PrivateBus::start writes a configuration, launches the daemon and
 * waits until a connection opens; PortalMock::start then launches the mock on that bus and waits
 * until the portal's name has an owner. Tests steer the mock and read back its records through the
 * control connection, using the helpers call and strings, which report a failure to the running
 * test instead of returning it. PortalMockSuite shares one bus and one mock among a suite's tests,
 * and the mock has to go before the bus.
 */
#include "platform/linux/portal/testing/portal_bus.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/linux/portal/portal_request.h"

namespace vorla::testing {
namespace {

// The mock's own control interfaces, served on the same name and path as the portal. The remote
// desktop part has a separate one, with its own Configure and records.
constexpr char CONTROL_INTERFACE[] = "org.vorla.testing.PortalMock";
constexpr char REMOTE_DESKTOP_CONTROL_INTERFACE[] = "org.vorla.testing.RemoteDesktopMock";
constexpr auto STARTUP_LIMIT = std::chrono::seconds(10);

// Any client may own any name and talk to any other: the mock portal takes the portal's
// name, and the daemon may well run as root.
constexpr char BUS_CONFIG[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::filesystem::path new_folder() {
  static std::atomic<int> counter = 0;
  auto folder = std::filesystem::temp_directory_path() /
                ("vorla-bus-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  // A process id can be used again, so a folder left by an earlier process may have the same name;
  // its old socket must not be taken for the new one.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Tries `attempt` until it succeeds, `child` ends, or STARTUP_LIMIT passes.
template <typename T>
Result<T> retry_while_running(ChildProcess& child, const std::function<Result<T>()>& attempt,
                              const char* what) {
  const auto deadline = std::chrono::steady_clock::now() + STARTUP_LIMIT;
  for (;;) {
    auto result = attempt();
    if (result)
      return result;
    auto ended = child.try_wait();
    // Being unable to ask about the child counts as its end. Without this check, a program that
    // fails at launch would be waited for until the deadline.
    if (!ended || *ended)
      return fail(std::string(what) + " ended before it was ready");
    // The last attempt's error is passed on, as it tells what was still missing when time ran out.
    if (std::chrono::steady_clock::now() >= deadline)
      return fail(std::string(what) + " was not ready in time", std::move(result.error()));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

Result<std::unique_ptr<PrivateBus>> PrivateBus::start() {
  const auto folder = new_folder();
  const auto socket = folder / "bus";
  std::string config = BUS_CONFIG;
  // 8 is the length of the placeholder @SOCKET@, both signs included.
  config.replace(config.find("@SOCKET@"), 8, socket.string());
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the daemon reads it.
  std::ofstream(folder / "bus.conf") << config;

  // Made before the daemon starts, so that a return on error below runs the destructor and removes
  // the folder.
  std::unique_ptr<PrivateBus> bus(new PrivateBus(folder, "unix:path=" + socket.string()));
  // With --nofork the daemon stays the process started here. Otherwise it would go on in a child
  // of its own, and daemon_ would hold one that had ended.
  bus->daemon_.emplace(VORLA_TRY(
      ChildProcess::start({.program = "/usr/bin/dbus-daemon",
                           .arguments = {"--config-file=" + (folder / "bus.conf").string(),
                                         "--nofork", "--nosyslog"}})));
  // Being able to connect is the sign of readiness; the connection itself is not kept.
  VORLA_TRY(retry_while_running<DbusConnection>(
      *bus->daemon_,
      [&] { return DbusConnection::open(bus->address(), {}, std::chrono::seconds(5)); },
      "dbus-daemon"));
  return bus;
}

PrivateBus::~PrivateBus() {
  // The daemon goes first, since its socket lies in the folder. The error code overload keeps a
  // failed removal from throwing out of the destructor.
  daemon_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

Result<std::unique_ptr<PortalMock>> PortalMock::start(const PrivateBus& bus,
                                                      const std::string& parameters) {
  // The environment variable points the mock at the private bus, so it cannot take the portal's
  // name on the user's session bus.
  auto process = VORLA_TRY(ChildProcess::start(
      {.program = "/usr/bin/python3",
       .arguments = {"-m", "dbusmock", "-t", VORLA_PORTAL_MOCK, "-l",
                     (bus.folder() / "portal_mock.log").string(), "-p", parameters},
       .environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}}));
  auto control = VORLA_TRY(DbusConnection::open(bus.address(), {}, std::chrono::seconds(5)));
  // In microseconds, so ten seconds. A first call can arrive while the template is still loading
  // and has to wait for it.
  sd_bus_set_method_call_timeout(control.get(), 10'000'000);

  // The mock takes its name before it loads the template, and serves calls only after.
  VORLA_TRY(retry_while_running<void>(
      process,
      [&]() -> Result<void> {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* raw = nullptr;
        // The question goes to the daemon and not to the mock, so it is answered even while the
        // mock is busy loading.
        const int result = sd_bus_call_method(control.get(), "org.freedesktop.DBus",
                                              "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "NameHasOwner", &error, &raw, "s", PORTAL_SERVICE);
        const BusMessage reply(raw);
        sd_bus_error_free(&error);
        // sd-bus stores a b value in an int, so a C++ bool would be too small here.
        int owned = 0;
        if (result < 0 || sd_bus_message_read(reply.get(), "b", &owned) < 0 || owned == 0)
          return fail("the portal's name has no owner yet");
        return {};
      },
      "the mock portal"));
  return std::unique_ptr<PortalMock>(new PortalMock(std::move(process), std::move(control)));
}

// types decides how many of the strings are sent: with "s" or "o" sd-bus reads first and ignores
// second, with "ss" it reads both.
void PortalMock::call(const char* interface, const char* member, const char* types,
                      const std::string& first, const std::string& second) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int result =
      sd_bus_call_method(control_.get(), PORTAL_SERVICE, PORTAL_PATH, interface, member, &error,
                         nullptr, types, first.c_str(), second.c_str());
  if (result < 0)
    ADD_FAILURE() << "the mock portal failed " << member << ": " << bus_error(error).display();
  // Freed only after the message above has been made from it.
  sd_bus_error_free(&error);
}

// Calls a method without arguments that returns a list of strings. After a failure the list is
// empty and the test is marked as failed, so an empty result alone does not prove that nothing was
// recorded.
std::vector<std::string> PortalMock::strings(const char* interface, const char* member) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* raw = nullptr;
  const int result = sd_bus_call_method(control_.get(), PORTAL_SERVICE, PORTAL_PATH, interface,
                                        member, &error, &raw, "");
  const BusMessage reply(raw);
  std::vector<std::string> values;
  char** read = nullptr;
  if (result < 0 || sd_bus_message_read_strv(reply.get(), &read) < 0) {
    ADD_FAILURE() << "the mock portal failed " << member << ": " << bus_error(error).display();
  } else {
    // sd-bus hands over a null-terminated array, and both the strings and the array are the
    // caller's to free. For an empty list the pointer may be null, hence the first check.
    for (char** value = read; value != nullptr && *value != nullptr; ++value) {
      values.emplace_back(*value);
      std::free(*value);
    }
    std::free(read);
  }
  sd_bus_error_free(&error);
  return values;
}

void PortalMock::configure(const std::string& settings) {
  call(CONTROL_INTERFACE, "Configure", "s", settings);
}

void PortalMock::activate(const std::string& session, const std::string& id) {
  call(CONTROL_INTERFACE, "Activate", "ss", session, id);
}

void PortalMock::deactivate(const std::string& session, const std::string& id) {
  call(CONTROL_INTERFACE, "Deactivate", "ss", session, id);
}

void PortalMock::change_shortcuts(const std::string& session, const std::string& description) {
  call(CONTROL_INTERFACE, "ChangeShortcuts", "ss", session, description);
}

std::vector<std::string> PortalMock::sessions() {
  return strings(CONTROL_INTERFACE, "Sessions");
}

std::vector<std::string> PortalMock::closed_sessions() {
  return strings(CONTROL_INTERFACE, "ClosedSessions");
}

std::vector<std::string> PortalMock::bound_triggers() {
  return strings(CONTROL_INTERFACE, "BoundTriggers");
}

std::vector<std::string> PortalMock::bound_sessions() {
  return strings(CONTROL_INTERFACE, "BoundSessions");
}

void PortalMock::configure_remote_desktop(const std::string& settings) {
  call(REMOTE_DESKTOP_CONTROL_INTERFACE, "Configure", "s", settings);
}

// Sent as an object path, which sd-bus checks: a string that is not a valid path fails the test
// instead of reaching the mock.
void PortalMock::end_remote_desktop_session(const std::string& session) {
  call(REMOTE_DESKTOP_CONTROL_INTERFACE, "EndSession", "o", session);
}

std::vector<std::string> PortalMock::remote_desktop_calls() {
  return strings(REMOTE_DESKTOP_CONTROL_INTERFACE, "Calls");
}

std::vector<std::string> PortalMock::remote_desktop_sessions() {
  return strings(REMOTE_DESKTOP_CONTROL_INTERFACE, "Sessions");
}

std::vector<std::string> PortalMock::closed_remote_desktop_sessions() {
  return strings(REMOTE_DESKTOP_CONTROL_INTERFACE, "ClosedSessions");
}

// A failed ASSERT returns early and leaves mock_ null, so fixtures have to check it before use.
// bus_ is set first because the mock is started on it.
void PortalMockSuite::SetUpTestSuite() {
  auto bus = PrivateBus::start();
  ASSERT_TRUE(bus) << bus.error().display();
  bus_ = std::move(*bus);
  auto mock = PortalMock::start(*bus_);
  ASSERT_TRUE(mock) << mock.error().display();
  mock_ = std::move(*mock);
}

// The mock and its control connection live on the bus, so they are dropped before the daemon. Both
// members are static and would otherwise last until the program exits.
void PortalMockSuite::TearDownTestSuite() {
  mock_.reset();
  bus_.reset();
}

}  // namespace vorla::testing
