/*
 * Types keys into a private X server with a fake keyboard and checks the Pressed and Released
 * events that the hotkey listener sends for them. The fixture builds in a fixed order: the server,
 * then the keyboard on its display, then a listener on the same display name. Teardown takes the
 * display away and waits for the listener threads to end, so that the next test starts without
 * them. The lifecycle tests do without the fixture because they start, stop or leave out the
 * display themselves.
 */
#include "platform/linux/x11_key_tap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "core/util/testing/log_capture.h"
#include "core/util/testing/threads.h"
#include "platform/linux/synthetic_keys.h"
#include "platform/linux/testing/fake_keyboard.h"
#include "platform/linux/testing/hotkey_events.h"
#include "platform/linux/testing/text_window.h"
#include "platform/linux/testing/xvfb.h"

namespace vorla {
namespace {

using enum HotkeyEvent;
using testing::FakeKeyboard;
using testing::receive_events;
using testing::TextWindow;
using testing::XvfbServer;

// The keysym is a view, so the text behind it has to outlive the Key; the tests pass string
// literals.
struct Key {
  std::string_view keysym;
  bool press;
};
Key down(std::string_view keysym) {
  return {keysym, true};
}
Key up(std::string_view keysym) {
  return {keysym, false};
}

// Each test, and each case of a table, gets a display of its own: a listener lives until
// its display goes, and only one can hold the grab on Space.
class X11KeyTapTest : public ::testing::Test {
 protected:
  void SetUp() override { start_display(); }

  // The listeners end with their display.
  void TearDown() override {
    // The keyboard works through the server's display, so it is let go before the server is.
    keyboard_.reset();
    server_.reset();
    // The thread name is looked up by later tests too, so a listener thread left over from this
    // one would disturb them.
    EXPECT_TRUE(testing::wait_for_threads_to_end("vorla-hotkey"));
  }

  // Replaces whatever display is there: SetUp makes the first one, and the table test calls this
  // again for each case. The old keyboard and server go before the new server starts.
  void start_display() {
    keyboard_.reset();
    server_.reset();
    auto server = XvfbServer::start();
    ASSERT_TRUE(server) << server.error().display();
    server_.emplace(std::move(*server));
    auto keyboard = FakeKeyboard::open(server_->display_name());
    ASSERT_TRUE(keyboard) << keyboard.error().display();
    keyboard_.emplace(std::move(*keyboard));
    // The Fn cases type this key by name, so the display must have a key for it before a test
    // presses it.
    ASSERT_TRUE(keyboard_->ensure_key("XF86Fn"));
  }

  // The tap gets the fixture's ledger instead of the shared instance, so a test can note
  // keystrokes as our own without affecting anything else in the process.
  HotkeyListener listen(Hotkey hotkey) {
    auto listener = start_listener(hotkey, x11_key_tap(server_->display_name(), ledger_));
    EXPECT_TRUE(listener);
    return std::move(*listener);
  }

  // Plays the keys in the given order and syncs once after the last. A second press without a
  // release between stands for a key that repeats while held.
  void type(const std::vector<Key>& keys) {
    for (const Key& key : keys)
      key.press ? keyboard_->press(key.keysym) : keyboard_->release(key.keysym);
    keyboard_->sync();
  }

  // The events the listener sends for `keys`. The hotkey itself, pressed and released,
  // follows them, so that whatever the keys caused has arrived before its two events.
  std::vector<HotkeyEvent> events_for(HotkeyListener& listener, Hotkey hotkey,
                                      const std::vector<Key>& keys, std::size_t expected_count) {
    type(keys);
    type(press_and_release(hotkey));
    // The two extra events are those of the closing hotkey. A case that expects none still waits
    // for two, and one that expects two waits for four, so the call has something to wait for in
    // every case.
    return receive_events(listener, expected_count + 2);
  }

  // Fn goes down before Space and up after it, since Space counts as the hotkey only with Fn held.
  // Right Option and Right Alt are the same key on this keyboard, so they share a sequence.
  static std::vector<Key> press_and_release(Hotkey hotkey) {
    switch (hotkey) {
      case Hotkey::FnSpace:
        return {down("XF86Fn"), down("space"), up("space"), up("XF86Fn")};
      case Hotkey::Fn:
        return {down("XF86Fn"), up("XF86Fn")};
      case Hotkey::RightOption:
      case Hotkey::RightAlt:
        return {down("Alt_R"), up("Alt_R")};
      case Hotkey::RightCommand:
        return {down("Super_R"), up("Super_R")};
      case Hotkey::RightControl:
        return {down("Control_R"), up("Control_R")};
    }
    // Reached only by a value outside the cases above.
    return {};
  }

  std::optional<XvfbServer> server_;
  std::optional<FakeKeyboard> keyboard_;
  // Listeners hold a reference to this ledger. It outlives their threads because TearDown waits
  // for those before the fixture's members are destroyed.
  SyntheticKeyLedger ledger_{real_clock()};
};

// The counterpart of events_for: appends what the closing hotkey causes, so an empty list becomes
// Pressed, Released.
std::vector<HotkeyEvent> with_fence(std::vector<HotkeyEvent> events) {
  events.push_back(Pressed);
  events.push_back(Released);
  return events;
}

// Each case is a key sequence with the events it should cause, without the closing hotkey's two.
// Repeated Space presses give one Pressed, and letting go of either Fn or Space ends the hotkey.
TEST_F(X11KeyTapTest, KeysGiveTheEventsTheRulesPredict) {
  struct Case {
    const char* name;
    Hotkey hotkey;
    std::vector<Key> keys;
    std::vector<HotkeyEvent> expected;
  };
  const Case cases[] = {
      {"fn+space held with repeats",
       Hotkey::FnSpace,
       {down("XF86Fn"), down("space"), down("space"), down("space"), up("space"), up("XF86Fn")},
       {Pressed, Released}},
      {"fn let go before space",
       Hotkey::FnSpace,
       {down("XF86Fn"), down("space"), up("XF86Fn"), up("space")},
       {Pressed, Released}},
      {"space alone, shift alone",
       Hotkey::FnSpace,
       {down("space"), up("space"), down("Shift_L"), up("Shift_L")},
       {}},
      {"right alt key", Hotkey::RightOption, {down("Alt_R"), up("Alt_R")}, {Pressed, Released}},
      {"left alt held while right alt lets go",
       Hotkey::RightOption,
       {down("Alt_L"), down("Alt_R"), up("Alt_R"), up("Alt_L"), down("Alt_R"), up("Alt_R")},
       {Pressed, Released}},
      {"altgr is right option too",
       Hotkey::RightAlt,
       {down("ISO_Level3_Shift"), up("ISO_Level3_Shift")},
       {Pressed, Released}},
      {"right super",
       Hotkey::RightCommand,
       {down("Super_L"), up("Super_L"), down("Super_R"), up("Super_R")},
       {Pressed, Released}},
      {"fn", Hotkey::Fn, {down("XF86Fn"), down("a"), up("a"), up("XF86Fn")}, {Pressed, Released}},
  };
  for (const auto& c : cases) {
    start_display();
    HotkeyListener listener = listen(c.hotkey);
    EXPECT_EQ(events_for(listener, c.hotkey, c.keys, c.expected.size()), with_fence(c.expected))
        << c.name;
  }
}

TEST_F(X11KeyTapTest, AChangedHotkeyTakesEffectAtTheNextEvent) {
  HotkeyListener listener = listen(Hotkey::Fn);
  type({down("XF86Fn")});
  // Waiting for Pressed here makes sure that the Fn press was judged by the old hotkey before the
  // new one is set.
  EXPECT_EQ(receive_events(listener, 1), std::vector{Pressed});
  listener.set_hotkey(Hotkey::RightOption);
  // Fn no longer counts; the listener stays pressed until Right Option lets go.
  type({up("XF86Fn"), down("Alt_R"), up("Alt_R"), down("Alt_R"), up("Alt_R")});
  // The release of Fn and the first press of Right Option send nothing, as the listener is already
  // pressed. The first release of Right Option gives Released, and its second press and release
  // give the other two events.
  EXPECT_EQ(receive_events(listener, 3), (std::vector{Released, Pressed, Released}));
}

TEST_F(X11KeyTapTest, OurOwnKeystrokesNeverTriggerTheHotkey) {
  HotkeyListener listener = listen(Hotkey::RightControl);
  // The ledger takes keycodes, not keysym names, so the code is looked up on the keyboard that
  // will type it.
  const unsigned control_r = keyboard_->keycode("Control_R");
  // One note for the press and one for the release: together they cover the first pair typed below
  // and leave nothing for the second.
  ledger_.expect(control_r, true);
  ledger_.expect(control_r, false);
  // The second press and release are the user's and count.
  EXPECT_EQ(events_for(listener, Hotkey::RightControl, {down("Control_R"), up("Control_R")}, 0),
            with_fence({}));
}

TEST_F(X11KeyTapTest, FnSpaceKeepsItsSpacesFromTheFocusedWindow) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("vorla-tap-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // The window opens before any key is typed, because the test judges the tap by what text reaches
  // it.
  auto window = TextWindow::open(*keyboard_, folder);
  ASSERT_TRUE(window) << window.error().display();
  HotkeyListener listener = listen(Hotkey::FnSpace);

  // The first line is one hotkey with repeats and gives two events. The second gives four: Space
  // with Fn, the end when Fn goes up, then Space pressed once more and released. None of these
  // Spaces may show up as text.
  type({down("XF86Fn"), down("space"), down("space"), down("space"), up("space"), up("XF86Fn")});
  type({down("XF86Fn"), down("space"), up("XF86Fn"), down("space"), up("space")});
  // No hotkey is held here, so this Space has to pass through between the letters.
  type({down("a"), up("a"), down("space"), up("space"), down("b"), up("b")});

  EXPECT_EQ(window->wait_for_text("a b"), "a b");
  // Letting Fn go before Space ends the hotkey; Space pressed again while its release is
  // still owed counts as the hotkey again.
  EXPECT_EQ(receive_events(listener, 6),
            (std::vector{Pressed, Released, Pressed, Released, Pressed, Released}));
  std::filesystem::remove_all(folder);
}

TEST(X11KeyTapLifecycleTest, NoDisplayMeansNoTapYetAndALaterTrySucceeds) {
  // A display number far above those the test servers take (they count up from the lowest
  // free one), so that no server started meanwhile by a test beside this one can be there.
  const std::string name = ":4999";
  // An X server's local socket carries its display number in its name, so the file tells whether
  // the number is taken.
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4999")) << "a server runs on " << name;

  auto missing = start_listener(Hotkey::FnSpace, x11_key_tap(name));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), HotkeyError::tap_unavailable());

  auto back = XvfbServer::start();
  ASSERT_TRUE(back);
  // The listener is a temporary and is dropped at the end of this statement, before the server
  // stops.
  EXPECT_TRUE(start_listener(Hotkey::FnSpace, x11_key_tap(back->display_name())));
  back->stop();
  EXPECT_TRUE(testing::wait_for_threads_to_end("vorla-hotkey"));
}

// The server keeps running throughout, so the end of the thread can come only from dropping the
// listener.
TEST(X11KeyTapLifecycleTest, DroppingTheListenerEndsItsTapWhileTheDisplayStays) {
  auto server = XvfbServer::start();
  ASSERT_TRUE(server);
  auto listener = start_listener(Hotkey::FnSpace, x11_key_tap(server->display_name()));
  ASSERT_TRUE(listener);
  // Without this check the one after the drop would also pass if no tap thread had ever run.
  ASSERT_TRUE(testing::thread_named("vorla-hotkey"));
  { auto gone = std::move(*listener); }
  // Checked at once, without waiting: the listener's destructor must not return before its thread
  // has ended.
  EXPECT_FALSE(testing::thread_named("vorla-hotkey")) << "the tap thread was joined";
}

TEST(X11KeyTapLifecycleTest, ADisplayThatGoesAwayEndsTheListenerWithAnError) {
  // Capturing starts before the listener does, so that its error line cannot be missed.
  testing::LogCapture log;
  auto server = XvfbServer::start();
  ASSERT_TRUE(server);
  auto listener = start_listener(Hotkey::FnSpace, x11_key_tap(server->display_name()));
  ASSERT_TRUE(listener);

  std::promise<std::optional<HotkeyEvent>> ended;
  auto end = ended.get_future();
  // recv blocks until an event comes or the channel closes, so it runs on a thread of its own and
  // the test waits on the future with a limit. Only the events are moved out; the listener stays
  // alive, so the channel is not closed by dropping it.
  std::thread([&ended, events = std::move(listener->events())]() mutable {
    ended.set_value(events.recv());
  }).detach();
  server->stop();

  ASSERT_EQ(end.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(end.get(), std::nullopt) << "the channel closes when the listener ends";
  EXPECT_TRUE(log.contains("error vorla_platform::linux::hotkey: the X display has gone away"));
}

}  // namespace
}  // namespace vorla
