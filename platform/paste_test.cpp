/*
 * Checks the paste and copy operations against a fake clipboard that journals writes and
 * keystrokes, mostly on a manual clock. A paste that waits runs on one thread while another moves
 * the clock: the mover first waits until the paster sleeps, then advances to just before the
 * deadline and past it. That wait is also what lets a test touch the clipboard's public fields
 * without the lock. The journal shows the order of the steps, the contents what the user would be
 * left with.
 */
#include "platform/paste.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <mutex>
#include <thread>
#include <vector>

#include "core/util/channel.h"
#include "core/util/log.h"

namespace vorla {
namespace {

// A clipboard that keeps a journal of what happened to it, and can be told to fail.
class FakeClipboard : public PasteBackend {
 public:
  // A failed read leaves no journal entry, so the journals below list only writes and keystrokes.
  Result<std::optional<std::string>> read_text() override {
    std::lock_guard lock(mutex_);
    if (read_fails)
      return fail("owner did not answer");
    return contents;
  }
  Result<void> write_text(std::string text) override {
    std::lock_guard lock(mutex_);
    // Each call counts down, refused or not. With 1 the first write is refused and leaves 0; the
    // next finds 0, goes through and leaves -1. A refused write changes neither the journal nor
    // the contents.
    if (writes_refused-- > 0)
      return fail("clipboard refused");
    journal.push_back("write " + text);
    contents = std::move(text);
    return {};
  }
  Result<void> send_paste_keystroke() override {
    std::lock_guard lock(mutex_);
    // Noted before the failure check, so an attempt that fails shows up in the journal too.
    journal.push_back("paste keystroke");
    if (keystroke_fails)
      return fail("no keyboard");
    return {};
  }
  // For reading while another thread may still be pasting; once that thread is joined the tests
  // read the field directly.
  std::vector<std::string> journal_copy() {
    std::lock_guard lock(mutex_);
    return journal;
  }

  std::optional<std::string> contents;  // empty: no plain text (an image, say)
  bool read_fails = false;
  bool keystroke_fails = false;
  int writes_refused = 0;
  std::vector<std::string> journal;

 private:
  std::mutex mutex_;
};

// Runs paste_text on a thread of its own, so that the test can move the clock.
std::expected<PasteOutcome, PasteError> paste_with_clock(FakeClipboard& clipboard,
                                                         ManualClock& clock, bool restore,
                                                         bool expect_restore_wait) {
  // The channel carries the result out of the thread; it is read after the join, when it has
  // already been sent.
  auto [sender, result] = make_channel<std::expected<PasteOutcome, PasteError>>();
  std::thread paster([&, sender = std::move(sender)] {
    sender.send(paste_text("diktert", restore, clipboard, clock));
  });
  if (expect_restore_wait) {
    // Once the paster sleeps, its write and keystroke are done and it touches nothing until the
    // clock moves.
    EXPECT_TRUE(clock.wait_for_sleepers(1));
    EXPECT_EQ(clipboard.contents, "diktert") << "the text stays until the delay has passed";
    clock.advance(std::chrono::milliseconds(599));
    // A limit of zero only asks whether the paster is still asleep at 599 ms.
    EXPECT_TRUE(clock.wait_for_sleepers(1, std::chrono::milliseconds(0)))
        << "the earlier text comes back only after 600 ms";
    // The write and the keystroke; a restore would have added a third entry.
    EXPECT_EQ(clipboard.journal_copy().size(), 2u);
    // 599 + 1 reaches the 600 ms of PASTE_RESTORE_DELAY and wakes the paster.
    clock.advance(std::chrono::milliseconds(1));
  }
  paster.join();
  return *result.recv();
}

// Each case sets what the clipboard holds and what fails, then compares the journal, the final
// contents and the outcome.
TEST(PasteTextTest, WritesTypesAndRestoresAsTheClipboardAllows) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    bool restore;
    bool read_fails;
    bool keystroke_fails;
    std::vector<std::string> journal;
    std::optional<std::string> after;
    PasteOutcome outcome = PasteOutcome::Pasted;
  };
  const Case cases[] = {
      {"plain text comes back",
       "tidligere",
       true,
       false,
       false,
       {"write diktert", "paste keystroke", "write tidligere"},
       "tidligere"},
      {"an empty text comes back",
       "",
       true,
       false,
       false,
       {"write diktert", "paste keystroke", "write "},
       ""},
      {"an image is not saved",
       std::nullopt,
       true,
       false,
       false,
       {"write diktert", "paste keystroke"},
       "diktert"},
      {"an owner that does not answer counts as no text",
       "tidligere",
       true,
       true,
       false,
       {"write diktert", "paste keystroke"},
       "diktert"},
      {"without restore the text stays",
       "tidligere",
       false,
       false,
       false,
       {"write diktert", "paste keystroke"},
       "diktert"},
      {"a failed keystroke leaves the text on the clipboard, not lost to a restore",
       "tidligere",
       true,
       false,
       true,
       {"write diktert", "paste keystroke"},
       "diktert",
       PasteOutcome::LeftOnClipboard},
  };
  for (const auto& c : cases) {
    FakeClipboard clipboard;
    clipboard.contents = c.before;
    clipboard.read_fails = c.read_fails;
    clipboard.keystroke_fails = c.keystroke_fails;
    ManualClock clock;
    // A third journal entry is the restoring write, and only a paste that restores sleeps. Waiting
    // for a sleeper in the other cases would fail.
    const bool waits = c.journal.size() == 3;
    EXPECT_EQ(paste_with_clock(clipboard, clock, c.restore, waits), c.outcome) << c.name;
    EXPECT_EQ(clipboard.journal, c.journal) << c.name;
    EXPECT_EQ(clipboard.contents, c.after) << c.name;
  }
}

TEST(PasteTextTest, ARefusedWriteTypesNothingAndRestoresNothing) {
  FakeClipboard clipboard;
  clipboard.contents = "tidligere";
  clipboard.writes_refused = 1;
  // The real clock will do, because a refused write returns before any sleep.
  auto pasted = paste_text("diktert", true, clipboard, real_clock());
  ASSERT_FALSE(pasted);
  EXPECT_EQ(pasted.error().display(), "Fikk ikke tilgang til utklippstavlen: clipboard refused");
  EXPECT_EQ(pasted.error().cause, Error("clipboard refused")) << "the backend's error, whole";
  EXPECT_TRUE(clipboard.journal.empty());
}

TEST(PasteTextTest, ARefusedRestoreIsTheResultAndTheTextStays) {
  FakeClipboard clipboard;
  clipboard.contents = "tidligere";
  ManualClock clock;
  // The roles are swapped here: the paste runs on the test's thread and the helper moves the
  // clock.
  std::thread paster([&] {
    // By now the first write has gone through, so the refusal set next hits the restore.
    clock.wait_for_sleepers(1);
    clipboard.writes_refused = 1;  // the paster sleeps; nothing else touches the field
    clock.advance(std::chrono::milliseconds(600));
  });
  auto pasted = paste_text("diktert", true, clipboard, clock);
  paster.join();
  ASSERT_FALSE(pasted);
  EXPECT_EQ(pasted.error().cause, Error("clipboard refused"));
  // The refused write left the contents alone, so the pasted text is still there.
  EXPECT_EQ(clipboard.contents, "diktert");
}

TEST(CopyTextTest, WritesWithoutTypingOrRestoring) {
  FakeClipboard clipboard;
  // Earlier text is present so that a restore, if there were one, would show as a second write.
  clipboard.contents = "tidligere";
  EXPECT_TRUE(copy_text("kopiert", clipboard));
  EXPECT_EQ(clipboard.journal, std::vector<std::string>{"write kopiert"});
}

// Polls `ready` for at most ten seconds of real time: the test paste runs on the runner's
// thread.
template <typename Ready>
bool eventually(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    // The limit keeps a task that never runs from hanging the test; the caller then sees false.
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(TestPasteTest, PastesTheTestTextThreeSecondsLater) {
  FakeClipboard clipboard;
  ManualClock clock;
  auto runner = TaskRunner::start("vorla-test", clock);
  ASSERT_TRUE(runner);
  // Without restore the paste does not sleep, so the one sleeper the test waits for is the runner
  // in its delay.
  test_paste(false, **runner, clipboard, clock);
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  // 2999 ms is one short of TEST_PASTE_DELAY: the runner must still sleep and the journal be
  // empty. The last millisecond makes it due.
  clock.advance(std::chrono::milliseconds(2999));
  EXPECT_TRUE(clock.wait_for_sleepers(1, std::chrono::milliseconds(0))) << "3 s, not sooner";
  EXPECT_TRUE(clipboard.journal_copy().empty());
  clock.advance(std::chrono::milliseconds(1));
  // Advancing the clock only wakes the runner's thread, so the journal fills a little later.
  EXPECT_TRUE(eventually([&] { return clipboard.journal_copy().size() == 2; }));
  EXPECT_EQ(
      clipboard.journal_copy(),
      (std::vector<std::string>{"write Hei fra Vorla. Innliming fungerer.", "paste keystroke"}));
}

TEST(TestPasteTest, AFailureIsOnlyLogged) {
  auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  // The level lets the warning through and drops debug lines; the sink keeps the last 16 lines in
  // memory.
  configure_logging(*parse_log_filter("info"), lines);
  FakeClipboard clipboard;
  clipboard.writes_refused = 1;
  ManualClock clock;
  auto runner = TaskRunner::start("vorla-test", clock);
  ASSERT_TRUE(runner);
  // Restore is asked for, but the refused write returns before that wait, so three seconds are
  // enough to reach the failure.
  test_paste(true, **runner, clipboard, clock);
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  clock.advance(std::chrono::seconds(3));
  const std::string expected =
      "warning vorla_platform::paste: test paste failed: Fikk ikke tilgang til utklippstavlen: "
      "clipboard refused";
  EXPECT_TRUE(eventually([&] {
    const auto logged = lines->last_formatted();
    // Just the newest line is looked at, and it may not exist yet on the first polls.
    return !logged.empty() && logged.back().find(expected) != std::string::npos;
  }));
}

}  // namespace
}  // namespace vorla
