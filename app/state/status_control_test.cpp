/*
 * Drives the status functions through a harness that records the calls made to the shell and runs
 * the timers on a fake clock. Tests that advance the clock first wait until the timers are asleep,
 * so that the delay is counted from the right moment. Calls are compared as text, in several tests
 * as one ordered list.
 */
#include "app/state/status_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "app/state/status_json.h"
#include "app/state/testing/harness.h"
#include "app/tray/testing/recording_tray.h"

namespace vorla {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::Harness;
using ::testing::IsEmpty;

// Only the change to idle posts a hide. Each dictating status shows the overlay again, hence the
// two shows.
TEST(SetStatusTest, ShowsThePlacedOverlayDuringADictationAndHidesIt420MsAfter) {
  Harness h;
  set_status(h.state, status::Recording{});
  set_status(h.state, status::Pasting{});
  set_status(h.state, status::Idle{});
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  h.clock.advance(419ms);
  EXPECT_TRUE(h.clock.wait_for_sleepers(1, 0ms)) << "the hide still waits at 419 ms";
  EXPECT_THAT(h.shell->calls_starting_with("overlay hide"), IsEmpty());
  h.clock.advance(1ms);
  ASSERT_TRUE(h.shell->wait_for("overlay hide", 1));
  EXPECT_THAT(h.shell->calls(),
              ElementsAre(R"(status {"kind":"recording"})", "overlay show 830,948",
                          R"(status {"kind":"pasting"})", "overlay show 830,948",
                          R"(status {"kind":"idle"})", "overlay hide"));
}

TEST(SetStatusTest, ANewDictationWithin420MsKeepsTheOverlayUp) {
  Harness h;
  set_status(h.state, status::Idle{});
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  h.clock.advance(200ms);
  set_status(h.state, status::Recording{});
  // Brings the clock to 420 ms, when the hide falls due; it finds a recording and leaves the
  // overlay alone.
  h.clock.advance(220ms);
  ASSERT_TRUE(h.clock.wait_until_no_sleepers());
  EXPECT_TRUE(h.shell->calls_starting_with("overlay hide").empty());
}

TEST(SetStatusTest, WithoutMonitorInformationTheOverlayIsShownUnmoved) {
  Harness h;
  // No monitor means no position can be worked out, so show_overlay gets an empty one although the
  // overlay's size is known.
  h.shell->monitor.reset();
  set_status(h.state, status::Transcribing{});
  EXPECT_EQ(h.shell->calls_starting_with("overlay").back(), "overlay show");
}

TEST(SetStatusTest, TheWindowsLastStatusIsTheOneStoredWhenTwoThreadsSetIt) {
  Harness h;
  auto tray = std::make_shared<testing::RecordingTray>();
  h.state->tray.store(tray);
  for (int round = 0; round < 500; ++round) {
    // The latch releases both threads together, and the many rounds make a clash likely.
    std::latch start(2);
    {
      std::jthread transcribing([&] {
        start.arrive_and_wait();
        set_status(h.state, status::Transcribing{});
      });
      std::jthread pasting([&] {
        start.arrive_and_wait();
        set_status(h.state, status::Pasting{});
      });
    }
    // Both threads were joined at the end of the block above, so the stored status no longer
    // changes.
    const Status stored = current_status(*h.state);
    // Either status may win. What matters is that the last event and the last tray text agree with
    // the stored one, which holds because both are sent under the status lock.
    ASSERT_TRUE(testing::last_status_is(h.shell->calls(), status_to_json(stored)))
        << "round " << round;
    ASSERT_EQ(tray->calls_starting_with("status ").back(), "status " + status_label(stored))
        << "round " << round;
  }
}

TEST(SetErrorTest, StaysWithoutAnEngine) {
  Harness h;
  set_error(h.state, "uten motor");
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));  // the timers, with the overlay hide and the error
  // Passes both the hide at 420 ms and the error's timer at 4 s. That timer's rule runs but
  // answers nothing, since the engine slot is empty.
  h.clock.advance(1h);
  ASSERT_TRUE(h.clock.wait_until_no_sleepers());
  EXPECT_EQ(current_status(*h.state), Status(status::Error{"uten motor"}));
}

// The two errors have timers due at 4 s and 6 s. At 4 s the first timer clears whichever error is
// showing, so the second one is gone after 2 s.
TEST(SetErrorTest, TwoErrorsTwoSecondsApartEndTwoSecondsAfterTheSecond) {
  Harness h;
  h.state->speech_engine.store(std::make_shared<testing::FakeSpeechEngine>(h.log, "engine"));
  set_error(h.state, "første");
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  h.clock.advance(2s);
  set_error(h.state, "andre");
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  // The first error's timer finds an error (the second one) and clears it.
  h.clock.advance(2s);
  // Overlay hides may follow the status, so look at the latest status, not the latest call.
  ASSERT_TRUE(h.shell->wait_until([](const auto& calls) {
    return testing::last_status_is(calls, R"({"kind":"idle"})");
  })) << ::testing::PrintToString(h.shell->calls());
  EXPECT_EQ(current_status(*h.state), Status(status::Idle{}));
}

TEST(SetErrorTest, LeavesADictationThatStartedMeanwhileAlone) {
  Harness h;
  h.state->speech_engine.store(std::make_shared<testing::FakeSpeechEngine>(h.log, "engine"));
  set_error(h.state, "feil");
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  set_status(h.state, status::Recording{});
  // The error's timer fires now, but its rule acts only on an error and finds a recording.
  h.clock.advance(4s);
  ASSERT_TRUE(h.clock.wait_until_no_sleepers());
  EXPECT_EQ(current_status(*h.state), Status(status::Recording{}));
}

TEST(SetPausedTest, PausesOnlyFromIdleAndResumesOnlyFromPaused) {
  struct Case {
    Status from;
    bool paused;
    Status to;
  };
  const Case cases[] = {
      {status::Idle{}, true, status::Paused{}},
      {status::Paused{}, false, status::Idle{}},
      {status::Recording{}, true, status::Recording{}},
      {status::Loading{}, true, status::Loading{}},
      {status::Error{"x"}, true, status::Error{"x"}},
      {status::Idle{}, false, status::Idle{}},
      {status::Paused{}, true, status::Paused{}},
  };
  for (const auto& c : cases) {
    Harness h;
    // Stored directly, past change_status, so the starting status sends no event of its own.
    h.state->status.store(c.from);
    set_paused(h.state, c.paused);
    EXPECT_EQ(current_status(*h.state), c.to) << status_kind(c.from) << " " << c.paused;
    EXPECT_EQ(h.statuses().size(), c.from == c.to ? 0u : 1u) << "no event when nothing changes";
  }
}

TEST(LevelPumpTest, SendsTheMicrophonesLevelEvery66MsWhileRecordingAndStopsAfter) {
  FakeCaptureHost::Setup microphone;
  microphone.scripts = {{std::vector<float>(4800, 0.25f)}};  // 0.1 s at an RMS level of 0.25
  Harness h(microphone);
  ASSERT_TRUE(start_capture(h.state->audio));
  ASSERT_TRUE(h.microphone->wait_until_played(1));
  // Also stored directly, so the shell receives neither a status event nor a call to show the
  // overlay.
  h.state->status.store(status::Recording{});
  level_pump(h.state);
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  h.clock.advance(65ms);
  EXPECT_TRUE(h.clock.wait_for_sleepers(1, 0ms)) << "the second level waits for 66 ms";
  h.clock.advance(1ms);
  ASSERT_TRUE(h.shell->wait_for("level ", 2));
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));  // the third level is due in 66 ms
  // The pending pump still runs when its 66 ms are up, sees that the recording is over, and
  // neither sends a level nor posts a successor.
  h.state->status.store(status::Transcribing{});
  h.clock.advance(66ms);
  ASSERT_TRUE(h.finish_due_timers());
  EXPECT_TRUE(h.clock.wait_until_no_sleepers(0ms)) << "no level is due any more";
  EXPECT_THAT(h.shell->calls(), ElementsAre("level 0.25", "level 0.25"));
  stop_capture(h.state->audio);
}

}  // namespace
}  // namespace vorla
