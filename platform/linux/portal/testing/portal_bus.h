#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/child_process.h"
#include "core/util/error.h"
#include "platform/linux/portal/dbus_connection.h"

namespace vorla::testing {

// A message bus of the test's own: a dbus-daemon on a socket in a folder of its own, with
// no services to start on demand, so that no real portal ever answers on it. The daemon
// and the folder go with this object.
class PrivateBus {
 public:
  static Result<std::unique_ptr<PrivateBus>> start();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // "unix:path=..."
  const std::string& address() const { return address_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Ends the daemon now; its clients see the bus go away.
  void stop() { daemon_->kill_and_wait(); }

 private:
  PrivateBus(std::filesystem::path folder, std::string address)
      : folder_(std::move(folder)), address_(std::move(address)) {}

  std::filesystem::path folder_;
  std::string address_;
  std::optional<ChildProcess> daemon_;
};

// The mock portal, portal_mock.py under python-dbusmock, on a private bus, and the calls
// that steer it and read back what it saw. A failing call fails the running test.
class PortalMock {
 public:
  // `parameters`: the template's, as JSON.
  static Result<std::unique_ptr<PortalMock>> start(const PrivateBus& bus,
                                                   const std::string& parameters = "{}");
  PortalMock(const PortalMock&) = delete;
  PortalMock& operator=(const PortalMock&) = delete;

  // Forgets what the mock saw and sets how it answers: JSON, see portal_mock.py.
  void configure(const std::string& settings = "{}");
  // Emits Activated or Deactivated for `session` and the shortcut `id`.
  void activate(const std::string& session, const std::string& id = "dictate");
  void deactivate(const std::string& session, const std::string& id = "dictate");
  // Emits ShortcutsChanged for `session`, describing the shortcut's trigger so.
  void change_shortcuts(const std::string& session, const std::string& description);

  std::vector<std::string> sessions();
  std::vector<std::string> closed_sessions();
  // The preferred trigger, and the session, of every BindShortcuts call.
  std::vector<std::string> bound_triggers();
  std::vector<std::string> bound_sessions();

  // The RemoteDesktop interface, from remote_desktop_mock.py.
  // Forgets what it saw and sets how it answers: JSON, see remote_desktop_mock.py.
  void configure_remote_desktop(const std::string& settings = "{}");
  // Ends `session` from the desktop's side: emits its Closed.
  void end_remote_desktop_session(const std::string& session);
  // Every RemoteDesktop call the mock took, in order, as "Member details".
  std::vector<std::string> remote_desktop_calls();
  std::vector<std::string> remote_desktop_sessions();
  // The sessions closed through Session.Close.
  std::vector<std::string> closed_remote_desktop_sessions();

 private:
  PortalMock(ChildProcess process, DbusConnection control)
      : process_(std::move(process)), control_(std::move(control)) {}

  void call(const char* interface, const char* member, const char* types,
            const std::string& first = {}, const std::string& second = {});
  std::vector<std::string> strings(const char* interface, const char* member);

  ChildProcess process_;
  DbusConnection control_;
};

// A suite's one private bus and mock portal, started before its first test and ended after
// its last; each test configures the mock afresh.
class PortalMockSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static inline std::unique_ptr<PrivateBus> bus_;
  static inline std::unique_ptr<PortalMock> mock_;
};

}  // namespace vorla::testing
