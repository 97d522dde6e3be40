/*
 * Tests the portal keyboard against a mock portal on a private bus, so no real desktop or user is
 * involved. Each fixture test configures the mock, pastes through a keyboard made by connect, and
 * compares the calls the mock recorded with an expected list put together from session_start and
 * CONTROL_V. Because whole lists are compared, an extra, missing or reordered call fails the test.
 * The bus and the mock are shared by the suite, so SetUp has to configure the mock again before
 * each test. The last test stands outside the fixture, as it needs buses without a portal or
 * without remote desktop.
 */
#include "platform/linux/portal/remote_desktop_keyboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/portal/testing/portal_bus.h"

namespace vorla {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using ::testing::HasSubstr;
using testing::PortalMock;
using testing::PortalMockSuite;
using testing::PrivateBus;

// An upper bound for waits that should end much sooner; reaching it means failure.
constexpr auto LIMIT = seconds(10);

// The mock's record of one paste: keysym, then 1 for pressed or 0 for released. V lies within
// Ctrl, so the release order is checked too.
const std::vector<std::string> CONTROL_V = {
    "NotifyKeyboardKeysym 0xffe3 1",
    "NotifyKeyboardKeysym 0x76 1",
    "NotifyKeyboardKeysym 0x76 0",
    "NotifyKeyboardKeysym 0xffe3 0",
};

// Flattens the parts in order, so that an expected list can be written as session starts and
// pastes.
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The calls that start a session: with `select` as SelectDevices's call.
std::vector<std::string> session_start(const std::string& select) {
  return {"CreateSession", select, "Start parent_window="};
}

// Polls `condition` until it holds or LIMIT has passed; whether it held.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = steady_clock::now() + LIMIT;
  // The condition is checked before the clock, so it is tried at least once, and one that already
  // holds costs no sleep.
  while (!condition()) {
    if (steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

// Gives an empty string for a file that cannot be opened, so a missing token file fails a
// comparison instead of throwing.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The mask keeps the permission bits and drops the file type. A failed stat gives 0, which cannot
// pass for 0600.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// One private bus and mock portal for the suite; each test configures the mock afresh and
// keeps its token file in a folder of its own.
class RemoteDesktopKeyboardTest : public PortalMockSuite {
 protected:
  void SetUp() override {
    // mock_ is null when the suite's setup failed; stopping here keeps the line below from using
    // it.
    ASSERT_TRUE(mock_) << "no mock portal";
    mock_->configure_remote_desktop();
    // The process id keeps test processes running side by side apart, and the counter keeps the
    // tests within one process apart.
    static std::atomic<int> counter = 0;
    folder_ =
        std::filesystem::temp_directory_path() /
        ("vorla-remote-desktop-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path token_file() const { return folder_ / "remote_desktop_token"; }

  // start_timeout is cut from the default two minutes to LIMIT, so a Start that hangs ends the
  // test soon.
  RemoteDesktopKeyboard::Options options() const {
    return {.bus_address = bus_->address(),
            .token_file = token_file(),
            .answer_timeout = seconds(5),
            .start_timeout = LIMIT};
  }

  // Uses EXPECT because a function that returns a value cannot use ASSERT. After a failure it
  // returns null, so callers have to check the pointer before using it.
  std::unique_ptr<RemoteDesktopKeyboard> connect(
      std::optional<RemoteDesktopKeyboard::Options> with = std::nullopt) {
    auto keyboard = RemoteDesktopKeyboard::connect(with.value_or(options()));
    EXPECT_TRUE(keyboard) << keyboard.error().display();
    return keyboard ? std::move(*keyboard) : nullptr;
  }

  std::filesystem::path folder_;
};

TEST_F(RemoteDesktopKeyboardTest, PastesTypeControlVInOneSessionStartedOnFirstUse) {
  auto keyboard = connect();
  ASSERT_TRUE(keyboard);
  // Connecting asks the user nothing.
  EXPECT_TRUE(mock_->remote_desktop_calls().empty());

  auto first = keyboard->type_paste_shortcut();
  ASSERT_TRUE(first) << first.error().display();
  auto second = keyboard->type_paste_shortcut();
  ASSERT_TRUE(second) << second.error().display();
  // One start followed by two pastes: the second paste sends nothing but its four key events.
  EXPECT_EQ(mock_->remote_desktop_calls(),
            joined({session_start("SelectDevices types=1 persist_mode=2"), CONTROL_V, CONTROL_V}));
  EXPECT_EQ(mock_->remote_desktop_sessions().size(), 1u);
  EXPECT_TRUE(mock_->closed_remote_desktop_sessions().empty());
}

// Follows the token through two runs: the first offers token-0 and saves token-1, the second
// offers token-1 and saves token-2. The file starts at 0644 and has to be 0600 after each save.
TEST_F(RemoteDesktopKeyboardTest, TheRestoreTokenIsKeptPrivateAndOfferedByTheNextRun) {
  // A token from an earlier run, in a file others could read.
  std::ofstream(token_file()) << "token-0\n";
  ::chmod(token_file().c_str(), 0644);

  // Each run is a new object, on a new connection.
  for (const char* saved : {"token-1\n", "token-2\n"}) {
    auto keyboard = connect();
    ASSERT_TRUE(keyboard);
    ASSERT_TRUE(keyboard->type_paste_shortcut());
    EXPECT_EQ(contents(token_file()), saved);
    EXPECT_EQ(mode_of(token_file()), 0600u) << saved;
  }
  EXPECT_EQ(mock_->remote_desktop_calls(),
            joined({session_start("SelectDevices types=1 persist_mode=2 restore_token=token-0"),
                    CONTROL_V,
                    session_start("SelectDevices types=1 persist_mode=2 restore_token=token-1"),
                    CONTROL_V}));
}

// With version 1 neither persist_mode nor restore_token may be sent, even though a token is on
// disk, and that token must stay untouched.
TEST_F(RemoteDesktopKeyboardTest, APortalBeforeVersionTwoIsAskedForNoPersistence) {
  std::ofstream(token_file()) << "token-0\n";
  mock_->configure_remote_desktop(R"({"version": 1})");
  auto keyboard = connect();
  ASSERT_TRUE(keyboard);
  ASSERT_TRUE(keyboard->type_paste_shortcut());
  EXPECT_EQ(mock_->remote_desktop_calls(),
            joined({session_start("SelectDevices types=1"), CONTROL_V}));
  EXPECT_EQ(contents(token_file()), "token-0\n");
}

TEST_F(RemoteDesktopKeyboardTest, ARefusalFailsAndIsNotAskedForAgain) {
  struct Case {
    const char* settings;
    const char* error;
  };
  // The first two cases refuse in the response to Start. In the third Start succeeds but grants a
  // mask of 2, which lacks the keyboard bit 1.
  const Case cases[] = {
      {R"({"start_response": 1})", "the desktop refused the keyboard: the user cancelled"},
      {R"({"start_response": 2})",
       "the desktop refused the keyboard: the desktop ended the request (response 2)"},
      {R"({"devices": 2})", "the desktop granted no keyboard (devices 2)"},
  };
  for (const auto& c : cases) {
    mock_->configure_remote_desktop(c.settings);
    // A token left here would add restore_token to the expected call and defeat the check below
    // that no file was written.
    std::filesystem::remove(token_file());
    auto keyboard = connect();
    ASSERT_TRUE(keyboard) << c.settings;

    auto refused = keyboard->type_paste_shortcut();
    ASSERT_FALSE(refused) << c.settings;
    EXPECT_EQ(refused.error().display(), c.error);
    // The second failure must carry the first one's text, which shows that it comes from the
    // stored refusal.
    auto again = keyboard->type_paste_shortcut();
    ASSERT_FALSE(again) << c.settings;
    EXPECT_THAT(again.error().display(), HasSubstr("not asked for again: " + std::string(c.error)));

    // Two pastes but only one start on record: the second did not reach the portal.
    EXPECT_EQ(mock_->remote_desktop_calls(), session_start("SelectDevices types=1 persist_mode=2"))
        << c.settings;
    // The session made for nothing is closed, and no token kept for it.
    EXPECT_TRUE(eventually([&] {
      return mock_->closed_remote_desktop_sessions() == mock_->remote_desktop_sessions();
    })) << c.settings;
    EXPECT_FALSE(std::filesystem::exists(token_file())) << c.settings;
  }
}

// A timeout is no answer, so it must not be stored as a refusal. The short start_timeout of 300 ms
// keeps the wait brief.
TEST_F(RemoteDesktopKeyboardTest, AStartLeftUnansweredFailsButIsAskedForAgain) {
  mock_->configure_remote_desktop(R"({"start_response": -1})");
  auto with = options();
  with.start_timeout = milliseconds(300);
  auto keyboard = connect(with);
  ASSERT_TRUE(keyboard);
  auto unanswered = keyboard->type_paste_shortcut();
  ASSERT_FALSE(unanswered);
  EXPECT_EQ(unanswered.error().display(),
            "could not start the remote desktop session: the portal request ended without a "
            "response: timed out");

  // Configuring also clears the recorded calls, so the list below holds only the second attempt.
  mock_->configure_remote_desktop();
  auto answered = keyboard->type_paste_shortcut();
  ASSERT_TRUE(answered) << answered.error().display();
  EXPECT_EQ(mock_->remote_desktop_calls(),
            joined({session_start("SelectDevices types=1 persist_mode=2"), CONTROL_V}));
}

TEST_F(RemoteDesktopKeyboardTest, ASessionTheDesktopEndedIsStartedAgainWithTheToken) {
  auto keyboard = connect();
  ASSERT_TRUE(keyboard);
  ASSERT_TRUE(keyboard->type_paste_shortcut());
  const auto sessions = mock_->remote_desktop_sessions();
  ASSERT_EQ(sessions.size(), 1u);
  // The keyboard is not told directly. Its next paste has to find the Closed signal when it
  // dispatches the bus, before it sends a key to the ended session.
  mock_->end_remote_desktop_session(sessions[0]);

  auto typed = keyboard->type_paste_shortcut();
  ASSERT_TRUE(typed) << typed.error().display();
  // The restart offers token-1, which the first start of this same object saved.
  EXPECT_EQ(mock_->remote_desktop_calls(),
            joined({session_start("SelectDevices types=1 persist_mode=2"), CONTROL_V,
                    session_start("SelectDevices types=1 persist_mode=2 restore_token=token-1"),
                    CONTROL_V}));
  EXPECT_EQ(mock_->remote_desktop_sessions().size(), 2u);
}

TEST_F(RemoteDesktopKeyboardTest, PastesFromTwoThreadsDoNotInterleave) {
  auto keyboard = connect();
  ASSERT_TRUE(keyboard);
  constexpr int PASTES = 3;
  std::atomic<int> failures = 0;
  {
    // The threads join when this scope ends, so failures and the mock's record are read only after
    // the last paste.
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 2; ++thread) {
      threads.emplace_back([&] {
        for (int paste = 0; paste < PASTES; ++paste) {
          if (!keyboard->type_paste_shortcut())
            ++failures;
        }
      });
    }
  }
  EXPECT_EQ(failures.load(), 0);
  std::vector<std::vector<std::string>> expected = {
      session_start("SelectDevices types=1 persist_mode=2")};
  // Two threads with three pastes each give six whole sequences after a single start. Were two
  // pastes mixed, Ctrl would show up pressed twice in a row and the lists would differ.
  expected.insert(expected.end(), 2 * PASTES, CONTROL_V);
  EXPECT_EQ(mock_->remote_desktop_calls(), joined(expected));
}

TEST_F(RemoteDesktopKeyboardTest, DroppingTheKeyboardClosesItsSession) {
  // Dropped without a paste, so it never had a session; the lists checked below must show no trace
  // of it.
  auto unused = connect();
  ASSERT_TRUE(unused);
  unused.reset();

  auto keyboard = connect();
  ASSERT_TRUE(keyboard);
  ASSERT_TRUE(keyboard->type_paste_shortcut());
  const auto sessions = mock_->remote_desktop_sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_TRUE(mock_->closed_remote_desktop_sessions().empty());
  keyboard.reset();
  // Polled, since the mock may record the close a little after the destructor returns.
  EXPECT_TRUE(eventually([&] { return mock_->closed_remote_desktop_sessions() == sessions; }));
}

TEST(RemoteDesktopKeyboardOfferTest, WithoutABusAPortalOrItsRemoteDesktopConnectingFailsAtOnce) {
  auto bare_bus = PrivateBus::start();
  ASSERT_TRUE(bare_bus) << bare_bus.error().display();
  auto bus = PrivateBus::start();
  ASSERT_TRUE(bus) << bus.error().display();
  // Declared after bus, so it is destroyed first, while its bus is still there.
  auto portal = PortalMock::start(**bus, R"({"remote_desktop": false})");
  ASSERT_TRUE(portal) << portal.error().display();

  struct Case {
    const char* name;
    std::string address;
    const char* error;
  };
  // The texts are compared as prefixes, because what follows comes from the system or the portal.
  const Case cases[] = {
      {"no bus at the address", "unix:path=" + ((*bare_bus)->folder() / "missing").string(),
       "no session bus: could not connect to the bus"},
      {"no portal on the bus", (*bare_bus)->address(),
       "the desktop portal offers no remote desktop: org.freedesktop.DBus.Error.ServiceUnknown"},
      {"a portal without remote desktop", (*bus)->address(),
       "the desktop portal offers no remote desktop: "},
  };
  for (const auto& c : cases) {
    const auto started = steady_clock::now();
    auto keyboard = RemoteDesktopKeyboard::connect({.bus_address = c.address,
                                                    .token_file = {},
                                                    .answer_timeout = LIMIT,
                                                    .start_timeout = LIMIT});
    // The timeouts are ten seconds, so ending within one shows that the failure was noticed and
    // not waited out.
    EXPECT_LT(steady_clock::now() - started, seconds(1)) << c.name;
    ASSERT_FALSE(keyboard) << c.name;
    EXPECT_THAT(keyboard.error().display(), ::testing::StartsWith(c.error)) << c.name;
  }
}

}  // namespace
}  // namespace vorla
