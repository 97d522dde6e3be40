/*
 * Runs the portal hotkey listener against a mock desktop portal on a private D-Bus bus and checks
 * both what it sends out and what it asks the portal for. A test sets the mock's behaviour with
 * JSON, starts a listener, has the mock emit signals, then compares the events received and the
 * mock's record of bindings and of opened and closed sessions. The listener works on its own
 * thread, so effects that come without an event are polled for under a time limit. The fixture's
 * tests share one bus and mock; tests that need a missing portal or a dying bus start their own.
 */
#include "platform/linux/portal/global_shortcuts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/util/testing/log_capture.h"
#include "core/util/testing/threads.h"
#include "platform/linux/portal/portal_trigger.h"
#include "platform/linux/portal/testing/portal_bus.h"
#include "platform/linux/testing/hotkey_events.h"

namespace vorla {
namespace {

using enum HotkeyEvent;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using testing::PortalMock;
using testing::PortalMockSuite;
using testing::PrivateBus;

// Used up only when something is wrong: the polling helpers return as soon as they have what they
// wait for.
constexpr auto LIMIT = seconds(10);
constexpr char OTHER_SESSION[] = "/org/freedesktop/portal/desktop/session/1_999/other";

// Polls `condition` until it holds or LIMIT has passed; whether it held.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = steady_clock::now() + LIMIT;
  while (!condition()) {
    // Looked at only after the condition has failed, so the condition is tested at least once
    // however late the thread runs.
    if (steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

// The first `count` events, waited for up to LIMIT in all, and any queued behind them.
// Each sequence the tests send ends with a signal that must give an event, so an event
// sent wrongly for an earlier one is queued by the time that last event arrives.
std::vector<HotkeyEvent> receive(HotkeyListener& listener, std::size_t count) {
  std::vector<HotkeyEvent> events;
  const auto deadline = steady_clock::now() + LIMIT;
  while (events.size() < count && steady_clock::now() < deadline) {
    // Polled, so that a missing event gives a short list at the deadline and a failed comparison
    // instead of a test that hangs.
    if (auto event = listener.events().try_recv())
      events.push_back(*event);
    else
      std::this_thread::sleep_for(milliseconds(1));
  }
  // A surplus event makes the list longer than the expected one, which is how the tests notice a
  // signal that should have been ignored.
  while (auto event = listener.events().try_recv())
    events.push_back(*event);
  return events;
}

// A variable of the environment set, or unset, while the object lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied before the change, because setenv and unsetenv may invalidate the pointer getenv
    // gave.
    if (const char* old = getenv(name))
      saved_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  // A variable that was unset before is unset again, not left as an empty string.
  ~ScopedVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }
  // A copy would restore the variable a second time, possibly over a newer value.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Not copied, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> saved_;
};

// One private bus and mock portal for the suite; each test configures the mock afresh.
class PortalListenerTest : public PortalMockSuite {
 protected:
  void SetUp() override {
    // The assertion ends the test here, before its body could use a mock that did not start.
    ASSERT_TRUE(mock_) << "no mock portal";
    mock_->configure();
  }
  // The listener is a local of the test body and so is already gone here; a thread still running
  // would disturb the thread checks of the next test.
  void TearDown() override { EXPECT_TRUE(testing::wait_for_threads_to_end("vorla-hotkey")); }

  static PortalShortcutsOptions options() {
    // The bind timeout is cut from its default of two minutes to LIMIT, so a bind that hangs fails
    // the test soon.
    return {.bus_address = bus_->address(), .answer_timeout = seconds(5), .bind_timeout = LIMIT};
  }

  // Gives nothing on failure, which the caller must assert on: gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  static std::optional<HotkeyListener> listen(Hotkey hotkey,
                                              PortalShortcutsOptions with = options()) {
    auto listener = start_portal_listener(hotkey, std::move(with));
    EXPECT_TRUE(listener) << listener.error().detail();
    if (!listener)
      return std::nullopt;
    return std::move(*listener);
  }

  // The session the latest listener created.
  static std::string session() {
    const auto sessions = mock_->sessions();
    // Empty when there is no session, since back() on an empty vector is undefined.
    return sessions.empty() ? std::string() : sessions.back();
  }

  // Nothing when the desktop described no trigger or an empty one. After a change the value
  // follows later, so tests poll it.
  static std::optional<std::string> assigned(const HotkeyListener& listener) {
    return listener.shared_hotkey()->assigned_trigger();
  }
};

// Each ignored signal is placed where counting it would show. For another session's press the
// sequence is foreign press, release, press, release: ignoring the first leaves Pressed, Released,
// while counting it would give that pair twice.
TEST_F(PortalListenerTest, OnlyOurShortcutInOurSessionPressesAndReleases) {
  enum Kind { Activate, Deactivate };
  struct Signal {
    Kind kind;
    bool ours = true;
    const char* id = "dictate";
  };
  struct Case {
    const char* name;
    std::vector<Signal> signals;
    std::vector<HotkeyEvent> expected;
  };
  const Signal press{Activate};
  const Signal release{Deactivate};
  // Each sequence gives more, or other, events if an ignored signal counts.
  const Case cases[] = {
      {"press and release", {press, release}, {Pressed, Released}},
      {"a press while pressed", {press, press, release}, {Pressed, Released}},
      {"a release while released", {release, press, release}, {Pressed, Released}},
      {"another session's press",
       {{Activate, false}, release, press, release},
       {Pressed, Released}},
      {"another session's release",
       {press, {Deactivate, false}, press, release},
       {Pressed, Released}},
      {"another shortcut's press",
       {{Activate, true, "translate"}, release, press, release},
       {Pressed, Released}},
      {"another shortcut's release",
       {press, {Deactivate, true, "translate"}, press, release},
       {Pressed, Released}},
  };
  for (const auto& c : cases) {
    // A new listener for each case, so that none inherits a shortcut still held from the one
    // before.
    auto listener = listen(Hotkey::FnSpace);
    ASSERT_TRUE(listener);
    const std::string ours = session();
    for (const Signal& signal : c.signals) {
      // OTHER_SESSION is a well-formed session path that the listener did not create, so only a
      // comparison of the handles can tell it apart.
      const std::string target = signal.ours ? ours : OTHER_SESSION;
      signal.kind == Activate ? mock_->activate(target, signal.id)
                              : mock_->deactivate(target, signal.id);
    }
    EXPECT_EQ(receive(*listener, c.expected.size()), c.expected) << c.name;
  }
}

// Also covers the orders in which a portal may answer. A Response ahead of the method reply must
// not be lost, and when the portal picks its own request path the 300 ms delay leaves time to
// subscribe to that path once the reply has named it.
TEST_F(PortalListenerTest, BindingProposesTheHotkeysTriggerAndKeepsWhatTheDesktopAssigned) {
  struct Case {
    const char* name;
    const char* settings;
    Hotkey hotkey;
    std::optional<std::string> assigned;
  };
  const Case cases[] = {
      {"described", "{}", Hotkey::RightCommand, "Assigned LOGO+ALT+space"},
      {"described as empty", R"({"describe": "empty"})", Hotkey::FnSpace, std::nullopt},
      {"not described", R"({"describe": "missing"})", Hotkey::FnSpace, std::nullopt},
      {"session handle as a string", R"({"session_handle_type": "s"})", Hotkey::RightControl,
       "Assigned CTRL+SHIFT+space"},
      {"response before the reply", R"({"response_delay_ms": -1})", Hotkey::Fn,
       "Assigned CTRL+ALT+space"},
      {"request paths of the portal's choosing",
       R"({"predictable_handles": false, "response_delay_ms": 300})", Hotkey::RightOption,
       "Assigned ALT+SHIFT+space"},
  };
  for (const auto& c : cases) {
    mock_->configure(c.settings);
    auto listener = listen(c.hotkey);
    ASSERT_TRUE(listener) << c.name;
    // Exactly one entry: configure empties the record, and starting a listener binds once.
    EXPECT_EQ(mock_->bound_triggers(),
              std::vector<std::string>{std::string(portal_trigger(c.hotkey))})
        << c.name;
    EXPECT_EQ(assigned(*listener), c.assigned) << c.name;
    // The session handle was read right: its signals count.
    mock_->activate(session());
    // Needs no wait after the press: the listener queues both events and receive collects them in
    // order.
    mock_->deactivate(session());
    EXPECT_EQ(receive(*listener, 2), (std::vector{Pressed, Released})) << c.name;
  }
}

TEST_F(PortalListenerTest, AChangedHotkeyIsBoundAgainInTheSameSession) {
  auto listener = listen(Hotkey::FnSpace);
  ASSERT_TRUE(listener);
  const std::string ours = session();
  // Fn is proposed as Fn + Space is: nothing to bind anew.
  listener->set_hotkey(Hotkey::Fn);
  // Left pressed on purpose, so that the rebinding below happens while the shortcut is held.
  mock_->activate(ours);
  ASSERT_EQ(receive(*listener, 1), std::vector{Pressed});

  listener->set_hotkey(Hotkey::RightControl);
  EXPECT_TRUE(eventually([&] { return assigned(*listener) == "Assigned CTRL+SHIFT+space"; }));
  // Two entries, one from the start and one for RightControl. A needless binding for Fn would show
  // as a third.
  EXPECT_EQ(mock_->bound_triggers(),
            (std::vector<std::string>{"CTRL+ALT+space", "CTRL+SHIFT+space"}));
  EXPECT_EQ(mock_->bound_sessions(), (std::vector<std::string>{ours, ours}));
  // Held through the change.
  mock_->deactivate(ours);
  EXPECT_EQ(receive(*listener, 1), std::vector{Released});
}

TEST_F(PortalListenerTest, ARebindAwaitingTheUserLeavesTheShortcutWorkingAndStopping) {
  auto listener = listen(Hotkey::FnSpace);
  ASSERT_TRUE(listener);
  const std::string ours = session();
  // From here on the mock leaves a bind request unanswered, as a desktop does while its dialog is
  // open. The first binding is already done and is not affected.
  mock_->configure(R"({"bind_response": -1})");

  listener->set_hotkey(Hotkey::RightControl);
  // Waits until the new request has reached the portal, so that the signals below arrive while it
  // is pending.
  ASSERT_TRUE(eventually([&] { return mock_->bound_triggers().size() == 1; }));
  mock_->activate(ours);
  mock_->deactivate(ours);
  EXPECT_EQ(receive(*listener, 2), (std::vector{Pressed, Released}));
  // The old trigger stays in force until the desktop answers the new proposal.
  EXPECT_EQ(assigned(*listener), "Assigned CTRL+ALT+space");

  const auto dropped = steady_clock::now();
  listener.reset();
  // Far below the bind timeout of 10 seconds, so a drop that waited for the pending request to
  // time out would fail here.
  EXPECT_LT(steady_clock::now() - dropped, seconds(1));
  EXPECT_FALSE(testing::thread_named("vorla-hotkey"));
  EXPECT_TRUE(eventually([&] { return mock_->closed_sessions() == std::vector{ours}; }));
}

// The listener first tries the session it has; when the portal refuses, it creates another
// session, binds there and closes the old one.
TEST_F(PortalListenerTest, APortalThatBindsASessionOnceGetsANewSessionForANewHotkey) {
  mock_->configure(R"({"bind_once": true})");
  auto listener = listen(Hotkey::FnSpace);
  ASSERT_TRUE(listener);
  const std::string first = session();
  mock_->activate(first);
  ASSERT_EQ(receive(*listener, 1), std::vector{Pressed});

  listener->set_hotkey(Hotkey::RightControl);
  EXPECT_TRUE(eventually([&] { return assigned(*listener) == "Assigned CTRL+SHIFT+space"; }));
  const auto sessions = mock_->sessions();
  ASSERT_EQ(sessions.size(), 2u);
  const std::string second = sessions[1];
  // The second entry is the refused attempt, which the mock records too; the third is the retry in
  // the new session, with the same trigger.
  EXPECT_EQ(mock_->bound_sessions(), (std::vector<std::string>{first, first, second}));
  EXPECT_EQ(mock_->bound_triggers(),
            (std::vector<std::string>{"CTRL+ALT+space", "CTRL+SHIFT+space", "CTRL+SHIFT+space"}));
  EXPECT_TRUE(eventually([&] { return mock_->closed_sessions() == std::vector{first}; }));

  // The shortcut held in the old session was let go with it; the old one counts no more.
  mock_->activate(first);
  // Has no effect, as nothing is pressed in the new session. If the press from the old session had
  // counted, this would release it, and five events would come instead of three.
  mock_->deactivate(second);
  mock_->activate(second);
  mock_->deactivate(second);
  EXPECT_EQ(receive(*listener, 3), (std::vector{Released, Pressed, Released}));
}

TEST_F(PortalListenerTest, ChangedShortcutsOfOurSessionUpdateTheAssignedTrigger) {
  auto listener = listen(Hotkey::FnSpace);
  ASSERT_TRUE(listener);
  const std::string ours = session();

  mock_->change_shortcuts(ours, "F9");
  EXPECT_TRUE(eventually([&] { return assigned(*listener) == "F9"; }));
  mock_->change_shortcuts(OTHER_SESSION, "F10");
  // The press is sent after the foreign change, so once its event is here that change has been
  // received as well, and an unchanged F9 means it was ignored.
  mock_->activate(ours);
  ASSERT_EQ(receive(*listener, 1), std::vector{Pressed});
  EXPECT_EQ(assigned(*listener), "F9");

  // The mock now leaves out the description, so the trigger given below is not passed on and the
  // old one must be cleared, not kept.
  mock_->configure(R"({"describe": "missing"})");
  mock_->change_shortcuts(ours, "ignored");
  EXPECT_TRUE(eventually([&] { return assigned(*listener) == std::nullopt; }));
}

TEST_F(PortalListenerTest, DroppingTheListenerJoinsItsThreadAndClosesTheSession) {
  auto listener = listen(Hotkey::FnSpace);
  ASSERT_TRUE(listener);
  // Shows that the thread can be found by this name, without which its absence below would prove
  // nothing.
  ASSERT_TRUE(testing::thread_named("vorla-hotkey"));
  const std::string ours = session();

  const auto dropped = steady_clock::now();
  listener.reset();
  EXPECT_LT(steady_clock::now() - dropped, seconds(1));
  EXPECT_FALSE(testing::thread_named("vorla-hotkey"));
  // Polled, because the close may reach the mock only after the listener is gone.
  EXPECT_TRUE(eventually([&] { return mock_->closed_sessions() == std::vector{ours}; }));
}

// Covers both steps of the install, creating the session and binding the shortcut, each with a
// refusal, a cancellation and no answer at all.
TEST_F(PortalListenerTest, ARefusedOrUnansweredRequestFailsTheInstall) {
  struct Case {
    const char* settings;
    const char* detail;
    bool session_created;
  };
  const Case cases[] = {
      {R"({"create_response": 2})", "session: the desktop ended the request (response 2)", false},
      {R"({"create_response": 1})", "session: the user cancelled", false},
      {R"({"create_response": -1})",
       "session: the portal request ended without a response: timed out", false},
      {R"({"bind_response": 2})", "shortcut: the desktop ended the request (response 2)", true},
      {R"({"bind_response": 1})", "shortcut: the user cancelled", true},
      {R"({"bind_response": -1})",
       "shortcut: the portal request ended without a response: timed out", true},
  };
  for (const auto& c : cases) {
    mock_->configure(c.settings);
    auto with = options();
    // Short enough for the unanswered cases; the others end before it counts.
    (c.session_created ? with.bind_timeout : with.answer_timeout) = milliseconds(500);
    auto listener = start_portal_listener(Hotkey::FnSpace, with);
    ASSERT_FALSE(listener) << c.settings;
    EXPECT_EQ(listener.error().kind, HotkeyError::Kind::Install) << c.settings;
    // Only the end is compared, which leaves the start of the message free.
    EXPECT_TRUE(listener.error().detail().ends_with(c.detail)) << listener.error().detail();
    EXPECT_FALSE(testing::thread_named("vorla-hotkey")) << c.settings;
    // A session made for nothing is closed again.
    if (c.session_created) {
      // Compared with every session the mock created in this case, so one left open would be
      // noticed.
      EXPECT_TRUE(eventually([&] { return mock_->closed_sessions() == mock_->sessions(); }))
          << c.settings;
    }
  }
}

TEST_F(PortalListenerTest, TheSessionBusOfTheEnvironmentIsTheDefault) {
  // Declared before the listener and so destroyed after it: the variable is restored only once the
  // listener has been dropped.
  const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", bus_->address());
  auto with = options();
  with.bus_address.clear();
  auto listener = listen(Hotkey::FnSpace, with);
  ASSERT_TRUE(listener);
  // One session at this mock shows that the listener found this bus and not some other.
  EXPECT_EQ(mock_->sessions().size(), 1u);
}

// Uses two buses of its own, one with no portal and one whose portal lacks global shortcuts, so
// the fixture's mock is not involved.
TEST(PortalListenerOfferTest, WithoutABusAPortalOrItsShortcutsTheHotkeyIsNotOffered) {
  auto bare_bus = PrivateBus::start();
  ASSERT_TRUE(bare_bus) << bare_bus.error().display();
  auto bus = PrivateBus::start();
  ASSERT_TRUE(bus) << bus.error().display();
  auto portal = PortalMock::start(**bus, R"({"global_shortcuts": false})");
  ASSERT_TRUE(portal) << portal.error().display();

  struct Case {
    const char* name;
    std::optional<std::string> address;  // nothing: the environment's, which has none
  };
  const Case cases[] = {
      {"no bus at the address", "unix:path=" + ((*bare_bus)->folder() / "missing").string()},
      {"no bus in the environment", std::nullopt},
      {"no portal on the bus", (*bare_bus)->address()},
      {"a portal without global shortcuts", (*bus)->address()},
  };
  const ScopedVariable no_address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  // Unset as well, because sd-bus falls back to the socket "bus" in this folder when the address
  // variable is missing, and would then find the real session bus.
  const ScopedVariable no_runtime_folder("XDG_RUNTIME_DIR", std::nullopt);
  for (const auto& c : cases) {
    auto listener = start_portal_listener(
        Hotkey::FnSpace, {.bus_address = c.address.value_or(""), .answer_timeout = LIMIT});
    ASSERT_FALSE(listener) << c.name;
    EXPECT_EQ(listener.error().kind, HotkeyError::Kind::NotOffered) << c.name;
    EXPECT_FALSE(testing::thread_named("vorla-hotkey")) << c.name;
  }
}

// Needs a bus of its own, since stopping the shared one would break the other tests.
TEST(PortalListenerLifecycleTest, ABusThatGoesAwayEndsTheListenerWithAnError) {
  testing::LogCapture log;
  auto bus = PrivateBus::start();
  ASSERT_TRUE(bus) << bus.error().display();
  auto portal = PortalMock::start(**bus);
  ASSERT_TRUE(portal) << portal.error().display();
  auto listener = start_portal_listener(Hotkey::FnSpace, {.bus_address = (*bus)->address()});
  ASSERT_TRUE(listener) << listener.error().detail();

  std::promise<std::optional<HotkeyEvent>> ended;
  auto end = ended.get_future();
  std::thread([&ended, events = std::move(listener->events())]() mutable {
    // Blocks until an event comes or the channel closes, so it runs on another thread and the test
    // waits on the future with a limit.
    ended.set_value(events.recv());
  }).detach();
  (*bus)->stop();

  ASSERT_EQ(end.wait_for(LIMIT), std::future_status::ready);
  EXPECT_EQ(end.get(), std::nullopt) << "the channel closes when the listener ends";
  // The listener object still exists here, so the thread has to end by itself and not because it
  // was dropped.
  EXPECT_TRUE(testing::wait_for_threads_to_end("vorla-hotkey"));
  EXPECT_TRUE(log.contains(
      "error vorla_platform::linux::hotkey: the session bus has gone away; the hotkey listener "
      "ends"));
}

}  // namespace
}  // namespace vorla
