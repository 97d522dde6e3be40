/*
 * Exercises the clipboard against a private Xvfb server, with xclip, a silent owner or a text
 * window as the other side of a transfer. Timeouts and the restore delay run on a ManualClock, so
 * a call that may wait on it goes through std::async while the test thread advances the clock. The
 * 10 s limits are real time and only bound the wait for other threads. The clipboard and the key
 * tap share one ledger, which is how the tap tells a pasted Ctrl+V from the user's keys.
 */
#include "platform/linux/x11_clipboard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "core/util/testing/threads.h"
#include "platform/key_tap.h"
#include "platform/linux/synthetic_keys.h"
#include "platform/linux/testing/clipboard_tools.h"
#include "platform/linux/testing/fake_keyboard.h"
#include "platform/linux/testing/hotkey_events.h"
#include "platform/linux/testing/text_window.h"
#include "platform/linux/testing/xvfb.h"
#include "platform/linux/x11_key_tap.h"

namespace vorla {
namespace {

using namespace std::chrono_literals;
using testing::clipboard_text_via_xclip;
using testing::put_on_clipboard_with_xclip;

// Over a mebibyte: more than xclip sends in one piece, so it goes incrementally.
const std::string kMegabyte = [] {
  std::string text;
  // Whole lines only, so no UTF-8 character is cut: at 56 bytes a line the loop stops after 18725
  // lines, at 1048600 bytes.
  while (text.size() < (1u << 20) + 1)
    text += "Ærlig talt, dette er én linje tekst med æ, ø og å.\n";
  return text;
}();

class X11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = testing::XvfbServer::start();
    ASSERT_TRUE(server) << server.error().display();
    server_.emplace(std::move(*server));
    auto clipboard = X11Clipboard::start(display(), clock_, ledger_);
    ASSERT_TRUE(clipboard) << clipboard.error().display();
    clipboard_ = std::move(*clipboard);
  }

  // Key-tap listeners and the clipboard's thread end with their display.
  void TearDown() override {
    // The clipboard goes while its server still runs; the waits then catch a thread that outlives
    // its test.
    clipboard_.reset();
    server_.reset();
    EXPECT_TRUE(testing::wait_for_threads_to_end("vorla-hotkey"));
    EXPECT_TRUE(testing::wait_for_threads_to_end("vorla-clipboard"));
  }

  const std::string& display() const { return server_->display_name(); }

  ManualClock clock_;
  // On the manual clock no note lapses: a note stays until the key tap claims it.
  SyntheticKeyLedger ledger_{clock_};
  std::optional<testing::XvfbServer> server_;
  std::unique_ptr<X11Clipboard> clipboard_;
};

TEST_F(X11ClipboardTest, WrittenTextIsServedToOtherPrograms) {
  for (const std::string& text : {std::string("blåbærsyltetøy ✓"), kMegabyte}) {
    ASSERT_TRUE(clipboard_->write_text(text));
    auto served = clipboard_text_via_xclip(display());
    ASSERT_TRUE(served) << served.error().display();
    EXPECT_EQ(served->size(), text.size());
    // Not EXPECT_EQ, which would print both megabytes on a mismatch.
    EXPECT_TRUE(*served == text);
    EXPECT_EQ(clipboard_->read_text(), text) << "our own text, without a round trip";
  }
}

TEST_F(X11ClipboardTest, ReadsTheTextThatAnotherProgramOwns) {
  for (const std::string& text : {std::string("fra en annen: æøå"), kMegabyte}) {
    ASSERT_TRUE(put_on_clipboard_with_xclip(display(), text));
    auto read = clipboard_->read_text();
    ASSERT_TRUE(read) << read.error().display();
    // A failed read and a clipboard without text are different answers: the Result fails in one,
    // the optional is empty in the other.
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ((*read)->size(), text.size());
    EXPECT_TRUE(**read == text);
  }
}

TEST_F(X11ClipboardTest, AnImageIsNoTextAndIsNotRestored) {
  ASSERT_TRUE(put_on_clipboard_with_xclip(display(), "\x89PNG\r\n\x1a\n", "image/png"));
  EXPECT_EQ(clipboard_->read_text(), std::nullopt);

  auto pasted = std::async(std::launch::async,
                           [&] { return paste_text("diktert", true, *clipboard_, clock_); });
  const bool finished = pasted.wait_for(10s) == std::future_status::ready;
  // A paste that did wait for the restore delay sleeps on the manual clock; moving it lets get()
  // return, so the test fails instead of hanging.
  if (!finished)
    clock_.advance(600ms);
  EXPECT_TRUE(finished) << "nothing saved, so nothing to wait for";
  EXPECT_TRUE(pasted.get());
  EXPECT_EQ(clipboard_text_via_xclip(display()), "diktert");
}

TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersTimesOut) {
  auto owner = testing::SilentClipboardOwner::claim(display());
  ASSERT_TRUE(owner);
  auto read = std::async(std::launch::async, [&] { return clipboard_->read_text(); });
  // The clock moves only after the request is out. A timeout that began after the advance would
  // never run out, since nothing moves the clock again.
  owner->wait_for_request();
  clock_.advance(X11Clipboard::kAnswerTimeout);
  ASSERT_EQ(read.wait_for(10s), std::future_status::ready);
  auto result = read.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "the clipboard owner did not send its text: no answer within 1 s");
}

TEST_F(X11ClipboardTest, PastesIntoTheFocusedWindowAndRestoresTheTextAfterTheDelay) {
  auto keyboard = testing::FakeKeyboard::open(display());
  ASSERT_TRUE(keyboard);
  // The Control key of the paste shortcut reads as Right Control at its first level, so that
  // a listener for that hotkey would take our own Ctrl+V for the user's.
  const unsigned control = keyboard->keycode("Control_L");
  ASSERT_TRUE(keyboard->bind(control, {"Control_R", "Control_L"}));
  // The key is pressed by the name Control_L further down, so the name must still lead to the
  // rebound keycode.
  ASSERT_EQ(keyboard->keycode("Control_L"), control);
  const auto folder =
      std::filesystem::temp_directory_path() / ("vorla-paste-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  auto window = testing::TextWindow::open(*keyboard, folder);
  ASSERT_TRUE(window) << window.error().display();
  ASSERT_TRUE(put_on_clipboard_with_xclip(display(), "tidligere"));
  // Started after the rebinding, so the keymap it loads has Control_R at the first level of that
  // key. It gets the clipboard's ledger, or it could not claim the paste.
  auto listener = start_listener(Hotkey::RightControl, x11_key_tap(display(), ledger_));
  ASSERT_TRUE(listener);

  const std::string dictated = "Hei på deg, Åse!";
  auto pasted = std::async(std::launch::async,
                           [&] { return paste_text(dictated, true, *clipboard_, clock_); });
  EXPECT_EQ(window->wait_for_text(dictated), dictated);
  // The text can arrive before paste_text starts its wait, and an advance before that would not
  // count towards the delay. From there 599 ms must leave the dictated text in place, and the
  // 600th brings the old one back.
  ASSERT_TRUE(clock_.wait_for_sleepers(1));
  clock_.advance(599ms);
  EXPECT_EQ(clipboard_text_via_xclip(display()), dictated);
  clock_.advance(1ms);
  ASSERT_EQ(pasted.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(pasted.get());
  EXPECT_EQ(clipboard_text_via_xclip(display()), "tidligere");

  // The tap claimed the four keys of Ctrl+V as ours, and only the user's own press and
  // release of the key reach the consumer.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ledger_.pending() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(ledger_.pending(), 0u);
  keyboard->press("Control_L");
  keyboard->release("Control_L");
  EXPECT_EQ(testing::receive_events(*listener, 2),
            (std::vector{HotkeyEvent::Pressed, HotkeyEvent::Released}));
  std::filesystem::remove_all(folder);
}

// With a listener on the display, the terminal's request for the text often arrives during
// the keystroke's own round trip, where Xlib queues it out of poll's sight.
TEST_F(X11ClipboardTest, EveryPasteOfARunArrives) {
  auto keyboard = testing::FakeKeyboard::open(display());
  ASSERT_TRUE(keyboard);
  const auto folder =
      std::filesystem::temp_directory_path() / ("vorla-pastes-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  auto window = testing::TextWindow::open(*keyboard, folder);
  ASSERT_TRUE(window) << window.error().display();
  auto listener = start_listener(Hotkey::RightControl, x11_key_tap(display(), ledger_));
  ASSERT_TRUE(listener);

  std::string expected;
  for (int i = 0; i < 20; ++i) {
    const std::string text = "ord" + std::to_string(i) + " ";
    // Without a restore there is no delay to sit out, so the call can run on this thread although
    // nobody advances the clock.
    ASSERT_TRUE(paste_text(text, false, *clipboard_, clock_));
    expected += text;
    // Waits for each text before the next write replaces it on the clipboard; after the second
    // round the window must hold "ord0 ord1 ".
    ASSERT_EQ(window->wait_for_text(expected), expected) << "paste " << i;
  }
  std::filesystem::remove_all(folder);
}

TEST_F(X11ClipboardTest, ADisplayThatGoesAwayFailsCallsInsteadOfHanging) {
  server_->stop();
  auto written = clipboard_->write_text("for sent");
  ASSERT_FALSE(written);
  EXPECT_FALSE(clipboard_->read_text());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (clipboard_->alive() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(clipboard_->alive());
}

}  // namespace
}  // namespace vorla
