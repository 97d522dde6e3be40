/*
 * Drives dictations from key press to pasted text against fakes for the desktop, microphone,
 * speech engine and clock, and checks the statuses sent to the windows, the calls in the log and
 * the stored history. Some tests call start_recording directly, while others run the event loop on
 * its own thread. Since work happens on several threads, the tests wait for an event or a status
 * before they look at results. The last tests apply new settings and check which of them start
 * setup again or reach the listener.
 */
#include "app/state/dictation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <latch>
#include <thread>

#include "app/state/apply_settings.h"
#include "app/state/setup.h"
#include "app/state/status_control.h"
#include "app/state/status_json.h"
#include "app/state/testing/dictation_harness.h"
#include "app/state/testing/gate.h"
#include "app/state/testing/harness.h"
#include "platform/linux/testing/program_test_support.h"
#include "platform/sound.h"

namespace vorla {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using testing::Dictation;
using ::testing::ElementsAre;
using testing::FakeSpeechEngine;
using testing::Harness;
using ::testing::IsEmpty;
using testing::last_status_is;
using ::testing::SizeIs;

constexpr const char* kIdle = R"({"kind":"idle"})";
// What the fake desktop logs when the listener starts for the hotkey of new settings.
const std::string kStartListener = "start listener " + std::string(hotkey_id(DEFAULT_HOTKEY));

// The added space ends the event's name, so a longer name with the same beginning does not match.
std::vector<std::string> events_named(const Harness& h, std::string_view name) {
  return h.shell->calls_starting_with(std::string(name) + " ");
}

TEST(DictationTest, AFullDictationIsTranscribedCleanedPastedAndRecorded) {
  Dictation d;
  Settings settings;
  settings.vocabulary = "Oslo, Bergen";
  ASSERT_TRUE(d.state->settings.save(settings));
  d.dictate();
  ASSERT_TRUE(d.wait_for_idle());

  EXPECT_THAT(d.statuses(),
              ElementsAre(R"({"kind":"recording"})", R"({"kind":"transcribing"})",
                          R"({"kind":"formatting"})", R"({"kind":"pasting"})", kIdle));
  // The vocabulary "Oslo, Bergen" must reach the engine as two terms, shown as [Oslo|Bergen]. The
  // start cue comes before the stop cue, and both before the transcription.
  EXPECT_THAT(d.log->lines(),
              ElementsAre(kStartListener, "cue start", "cue stop",
                          "transcribe with engine 1: 16000 samples, no, [Oslo|Bergen]",
                          "paste \"Hei og hå.\" restore=true"));
  const auto history = events_named(d, "history");
  const auto stats = events_named(d, "stats");
  ASSERT_EQ(history.size(), 1u);
  ASSERT_EQ(stats.size(), 1u);
  // Both searches run on this one copy, because iterators into two different vectors cannot be
  // compared.
  const auto calls = d.shell->calls();
  EXPECT_LT(std::ranges::find(calls, history[0]), std::ranges::find(calls, stats[0]))
      << "history before stats";
  EXPECT_EQ(d.state->records.history().size(), 1u);
  EXPECT_EQ(d.state->records.history()[0].formatted, "Hei og hå.");
  EXPECT_EQ(events_named(d, "permissions"),
            std::vector<std::string>{R"(permissions {"accessibility":null})"});
}

TEST(DictationTest, ARecordingUnderFourTenthsOfASecondPlaysBothCuesAndRecordsNothing) {
  // Samples at 48 kHz: 0.3 s, one sample short of 0.4 s, exactly 0.4 s.
  const std::pair<std::size_t, bool> cases[] = {{14400, false}, {19199, false}, {19200, true}};
  // 19199 / 48000 is about 0.39998, below MIN_RECORDING_SECONDS, so that recording is dropped.
  // 19200 / 48000 equals 0.4, which is not below it, so that one is kept.
  for (const auto& [samples, kept] : cases) {
    FakeCaptureHost::Setup press;
    press.scripts = {{std::vector<float>(samples, 0.1f)}};
    Dictation d(press);
    d.dictate();
    ASSERT_TRUE(d.wait_for_idle()) << samples;
    if (kept) {
      EXPECT_THAT(d.statuses(),
                  ElementsAre(R"({"kind":"recording"})", R"({"kind":"transcribing"})",
                              R"({"kind":"formatting"})", R"({"kind":"pasting"})", kIdle))
          << samples;
      EXPECT_THAT(events_named(d, "history"), SizeIs(1)) << samples;
    } else {
      EXPECT_THAT(d.statuses(), ElementsAre(R"({"kind":"recording"})", kIdle)) << samples;
      // The stop cue is expected here too, because finish_recording plays it before it looks at
      // the length.
      EXPECT_THAT(d.log->lines(), ElementsAre(kStartListener, "cue start", "cue stop")) << samples;
      EXPECT_THAT(events_named(d, "history"), IsEmpty()) << samples;
    }
  }
}

// The calls the fake players have received, sorted, once `count` have arrived or ten
// seconds (real time) have passed.
std::vector<std::string> player_calls(const testing::FakePrograms& players, std::size_t count) {
  std::vector<std::string> calls;
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  // The file is read from its start in each round, so the list is cleared first. When time runs
  // out the calls found so far are returned, and the caller's comparison then fails.
  do {
    std::this_thread::sleep_for(2ms);
    calls.clear();
    std::ifstream file(players.calls_path());
    for (std::string line; std::getline(file, line);)
      calls.push_back(line);
  } while (calls.size() < count && std::chrono::steady_clock::now() < give_up);
  // The players are separate processes and may write in either order, so sorting gives the caller
  // a fixed one.
  std::ranges::sort(calls);
  return calls;
}

TEST(DictationTest, WithSoundsOffNoCuePlayerIsStarted) {
  testing::FakePrograms players;
  players.add("paplay");
  for (const bool play_sounds : {false, true}) {
    FakeCaptureHost::Setup short_press;
    // 4800 samples are 0.1 s at 48 kHz, so the recording is dropped as too short and only the cues
    // remain to be observed.
    short_press.scripts = {{std::vector<float>(4800, 0.1f)}};
    Dictation d(short_press);
    d.desktop->real_cues = true;
    Settings settings;
    settings.play_sounds = play_sounds;
    ASSERT_TRUE(d.state->settings.save(settings));
    d.dictate();
    ASSERT_TRUE(d.wait_for_idle()) << play_sounds;
  }
  // The players run on their own. The quiet dictation came first, so any player it had
  // started would be among the calls by the time the second dictation's two are in.
  EXPECT_THAT(player_calls(players, 2), ElementsAre("paplay " + cue_file(Cue::Start).string(),
                                                    "paplay " + cue_file(Cue::Stop).string()));
}

TEST(DictationTest, PressesOutsideIdleOrDuringAnUpdateDoNothing) {
  const Status busy[] = {status::Paused{},   status::Loading{},      status::Downloading{0.5f, "x"},
                         status::Error{"x"}, status::Transcribing{}, status::Pasting{}};
  // A new harness for each status starts with no statuses and an empty log, so anything found
  // there comes from this press.
  for (const auto& status : busy) {
    Harness h;
    h.state->status.store(status);
    start_recording(h.state);
    EXPECT_THAT(h.statuses(), IsEmpty()) << status_kind(status);
    EXPECT_THAT(h.log->lines(), IsEmpty()) << "no cue";
  }
  Harness h;
  h.state->status.store(status::Idle{});
  // The status alone would allow this press; only the update flag refuses it.
  h.state->updating.store(true);
  start_recording(h.state);
  EXPECT_THAT(h.statuses(), IsEmpty());
}

// A key press and a pause race, round after round. Whichever comes first, the other is
// refused: a pause never overwrites a recording, a recording never follows a pause, and
// the windows' last status is the one stored.
TEST(DictationTest, APauseRacingAKeyPressLetsExactlyOneThrough) {
  Harness h;
  h.state->status.store(status::Idle{});
  for (int round = 0; round < 300; ++round) {
    // The harness keeps the statuses of all rounds, so this count marks where the new round
    // begins.
    const std::size_t before = h.statuses().size();
    // The latch holds each thread until the other has arrived, so that the two calls start as
    // close together as possible.
    std::latch start(2);
    {
      std::jthread press([&] {
        start.arrive_and_wait();
        start_recording(h.state);
      });
      std::jthread pause([&] {
        start.arrive_and_wait();
        set_paused(h.state, true);
      });
    }
    const Status end = current_status(*h.state);
    const std::vector<std::string> statuses = h.statuses();
    const std::vector<std::string> this_round(statuses.begin() + static_cast<long>(before),
                                              statuses.end());
    // The round may add only one status, and it must equal the stored one. If both calls had got
    // through there would be two, and if the windows were told something else the values would
    // differ.
    ASSERT_THAT(this_round, ElementsAre(status_to_json(end))) << "round " << round;

    if (std::holds_alternative<status::Recording>(end)) {
      // No event loop runs here, so a recording that won is ended by hand. The statuses sent by
      // either branch fall before the next round's count and do not disturb it.
      stop_capture(h.state->audio);
      set_status(h.state, status::Idle{});
    } else {
      ASSERT_EQ(end, Status(status::Paused{})) << "round " << round;
      set_paused(h.state, false);
    }
  }
}

TEST(DictationTest, AMicrophoneThatDoesNotStartShowsTheAudioError) {
  FakeCaptureHost::Setup no_microphone;
  no_microphone.has_device = false;
  Harness h(no_microphone);
  h.state->status.store(status::Idle{});
  start_recording(h.state);
  // Only the error shows: the capture fails before the recording status is set and before the cue.
  // The message is the fixed sentence followed by the audio error's own text.
  EXPECT_THAT(
      h.statuses(),
      ElementsAre(
          R"({"kind":"error","message":"Fikk ikke startet mikrofonen. Fant ingen mikrofon."})"));
  EXPECT_THAT(h.log->lines(), IsEmpty()) << "no cue";
}

// One way a dictation can go on after the key is released, with the change that brings it about
// and what must be seen afterwards.
struct PipelineCase {
  // Also used as the name of the generated test, so it may hold only letters, digits and
  // underscores.
  std::string name;
  // Runs on a finished Dictation before the key is pressed, so it can replace the engine, the
  // formatter or the settings.
  std::function<void(Dictation&)> arrange;
  // The full list after the opening recording status, ending with the one the dictation stops at.
  std::vector<std::string> statuses_after_transcribing;
  std::vector<std::string> delivered;  // paste/copy calls
  std::size_t history_entries;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const PipelineCase& c, std::ostream* out) {
  *out << c.name;
}

class PipelineOutcomeTest : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(PipelineOutcomeTest, EndsAsTheCaseSays) {
  const PipelineCase& c = GetParam();
  Dictation d;
  c.arrange(d);
  d.dictate();
  // The 1 is the recording status that comes before the listed ones: NoEngine waits for 1 + 1 = 2,
  // and a full dictation for 1 + 4 = 5. Since the history is written before the last status, it
  // can be read right after this wait.
  ASSERT_TRUE(d.shell->wait_until([&](const auto& lines) {
    return testing::status_payloads(lines).size() >= 1 + c.statuses_after_transcribing.size();
  }));
  const std::vector<std::string> statuses = d.statuses();
  // Skipping the first element is valid because the wait has seen at least that many statuses.
  const std::vector<std::string> after(statuses.begin() + 1, statuses.end());
  EXPECT_EQ(after, c.statuses_after_transcribing);
  std::vector<std::string> delivered;
  for (const auto& line : d.log->lines()) {
    if (line.starts_with("paste") || line.starts_with("copy"))
      delivered.push_back(line);
  }
  EXPECT_EQ(delivered, c.delivered);
  EXPECT_EQ(d.state->records.history().size(), c.history_entries);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, PipelineOutcomeTest,
    ::testing::Values(
        PipelineCase{"NoEngine",
                     [](Dictation& d) { d.state->speech_engine.store(nullptr); },
                     {R"({"kind":"error","message":"Talemodellen er ikke lastet enda."})"},
                     {},
                     0},
        PipelineCase{
            "RecognitionFails",
            [](Dictation& d) {
              // The message joins the error and its cause with a colon. No formatting status
              // follows, so the formatter is not asked for after a failed transcription.
              d.engine->answer = std::unexpected(Error("whisper failed", Error("code -7")));
            },
            {R"({"kind":"transcribing"})",
             R"({"kind":"error","message":"Transkripsjonen feilet. whisper failed: code -7"})"},
            {},
            0},
        PipelineCase{"NothingRecognised",
                     [](Dictation& d) {
                       // An empty transcript is not an error: the dictation goes straight back to
                       // idle, with nothing pasted and nothing recorded.
                       d.engine->answer = Transcript{"", 1.0, 50};
                     },
                     {R"({"kind":"transcribing"})", kIdle},
                     {},
                     0},
        PipelineCase{"FormatterFailsSoTheRulesClean",
                     [](Dictation& d) {
                       // The user sees no error when the formatter fails. The pasted text is the
                       // one the rules give, and the statuses are those of an ordinary dictation.
                       d.state->formatter.store(std::make_shared<testing::FakeFormatter>(
                           std::unexpected(Error("server gone"))));
                     },
                     {R"({"kind":"transcribing"})", R"({"kind":"formatting"})",
                      R"({"kind":"pasting"})", kIdle},
                     {"paste \"Hei og hå.\" restore=true"},
                     1},
        PipelineCase{"LanguageModelAnswerUsed",
                     [](Dictation& d) {
                       // The model's answer comes in quotation marks, and the pasted text must be
                       // without them, while its comma and exclamation mark stay.
                       d.state->formatter.store(
                           std::make_shared<testing::FakeFormatter>(std::string("«Hei, og hå!»")));
                     },
                     {R"({"kind":"transcribing"})", R"({"kind":"formatting"})",
                      R"({"kind":"pasting"})", kIdle},
                     {"paste \"Hei, og hå!\" restore=true"},
                     1},
        PipelineCase{"PasteFailsButTheDictationIsRecorded",
                     [](Dictation& d) { d.desktop->paste_error = Error("no X display"); },
                     {R"({"kind":"transcribing"})", R"({"kind":"formatting"})",
                      R"({"kind":"pasting"})", kIdle},
                     {"paste \"Hei og hå.\" restore=true"},
                     1},
        PipelineCase{"PastingOffOnlyCopies",
                     [](Dictation& d) {
                       Settings settings;
                       settings.paste_enabled = false;
                       // A fatal assertion leaves only this lambda, not the test, and it compiles
                       // here because the lambda returns void.
                       ASSERT_TRUE(d.state->settings.save(settings));
                     },
                     {R"({"kind":"transcribing"})", R"({"kind":"formatting"})",
                      R"({"kind":"pasting"})", kIdle},
                     {"copy \"Hei og hå.\""},
                     1}),
    [](const auto& info) { return info.param.name; });

TEST(DictationTest, ADictationKeepsItsEngineWhileSetupReplacesIt) {
  Dictation d;
  testing::Gate transcribing;
  d.engine->hold = &transcribing;
  d.dictate();
  // Once the engine is held in its transcription, run_pipeline has already taken its pointer, so
  // the setup below replaces the slot in the middle of the dictation.
  ASSERT_TRUE(transcribing.wait_for_arrival());
  run_setup(d.state);  // loads "engine 1" of the fake services into the slot
  transcribing.open();
  // The stats event comes after the history event, so the dictation is in the history by now.
  ASSERT_TRUE(d.shell->wait_for("stats ", 1));
  EXPECT_THAT(d.log->lines(), Contains("transcribe with engine 1: 16000 samples, no, []"));
  // Both engines carry the same name in the log, so only the pointers can show that the slot has
  // changed.
  EXPECT_NE(d.state->speech_engine.get(), d.engine) << "the slot holds the new engine";
  EXPECT_EQ(d.state->records.history().size(), 1u) << "the old engine finished the dictation";
}

TEST(HotkeyLoopTest, RetriesEveryTwoSecondsWithoutAccessAndGivesUpOnAnInstallFailure) {
  Harness h;
  // Two failures are lined up, so the third attempt is the one that starts the listener.
  h.desktop->listener_failures = {HotkeyError::tap_unavailable(), HotkeyError::tap_unavailable()};
  std::jthread loop([&](std::stop_token stop) { hotkey_event_loop(h.state, stop); });
  // Waits for the given number of attempts and then for the loop to be asleep. Advancing the clock
  // earlier would let the loop begin its two seconds from the later time and sleep on. The limit
  // on the spins keeps a failure from hanging the test.
  auto attempts_reach = [&](std::size_t count) {
    for (int spin = 0; spin < 100000 && h.log->lines().size() < count; ++spin) {
      std::this_thread::yield();
    }
    return h.clock.wait_for_sleepers(1);
  };
  ASSERT_TRUE(attempts_reach(1));
  EXPECT_EQ(h.state->hotkey_error.get(),
            "Vorla trenger tilgang til Tilgjengelighet for hurtigtasten.");
  h.clock.advance(2s);
  ASSERT_TRUE(attempts_reach(2));
  h.clock.advance(2s);
  // The loop clears the hotkey error before it sends this event, so the next check cannot read the
  // old message.
  ASSERT_TRUE(h.shell->wait_for("permissions ", 1));
  EXPECT_EQ(h.state->hotkey_error.get(), std::nullopt);
  EXPECT_THAT(h.log->lines(), ElementsAre(kStartListener, kStartListener, kStartListener));
  loop.request_stop();
  loop.join();

  Harness failing;
  failing.desktop->listener_failures = {HotkeyError::install(Error("tap thread died"))};
  std::jthread failed([&](std::stop_token stop) { hotkey_event_loop(failing.state, stop); });
  // The error is stored before commands are accepted, so it can be read as soon as this one is
  // sent. The release itself does nothing, since nothing is being recorded.
  ASSERT_TRUE(failing.send_command(HotkeyEvent::Released)) << "commands are still served";
  EXPECT_EQ(failing.state->hotkey_error.get(),
            "Klarte ikke å installere tastaturlytteren: tap thread died");
  EXPECT_THAT(failing.log->lines(), ElementsAre(kStartListener));
}

TEST(HotkeyLoopTest, WithoutAGlobalHotkeyTheCommandLineDictatesWithToggleAndTellsTheUserOnce) {
  FakeCaptureHost::Setup two_dictations = Harness::one_second_of_speech();
  // Each recording plays one script, so the second dictation needs its own copy of the speech.
  two_dictations.scripts.push_back(two_dictations.scripts.front());
  Harness h(two_dictations);
  h.desktop->listener_failures = {HotkeyError::not_offered(Error("no portal"))};
  h.desktop->paste_outcome = PasteOutcome::LeftOnClipboard;
  h.state->speech_engine.store(std::make_shared<FakeSpeechEngine>(h.log, "engine 1"));
  h.state->status.store(status::Idle{});
  std::jthread loop([&](std::stop_token stop) { hotkey_event_loop(h.state, stop); });
  // The number of the dictation is passed in because the waits count from the start of the test:
  // the second call waits for the second recording status, the second script and the second stats
  // event.
  const auto toggle_twice = [&](int dictation) {
    ASSERT_TRUE(h.send_command(HotkeyEvent::Toggled));
    ASSERT_TRUE(h.shell->wait_for(R"(status {"kind":"recording"})", dictation));
    // The speech must have been played before the second toggle; otherwise the recording could be
    // shorter than 0.4 s and be dropped, and no stats event would come.
    ASSERT_TRUE(h.microphone->wait_until_played(static_cast<std::size_t>(dictation)));
    ASSERT_TRUE(h.send_command(HotkeyEvent::Toggled));
    ASSERT_TRUE(h.shell->wait_for("stats ", dictation));
  };
  toggle_twice(1);
  EXPECT_EQ(h.state->hotkey_error.get(),
            "Skrivebordet gir ingen global hurtigtast. Knytt «vorla toggle» til en "
            "tastatursnarvei.");
  ASSERT_TRUE(h.shell->wait_until([](const auto& lines) {
    return last_status_is(
        lines,
        R"({"kind":"error","message":"Teksten ligger på utklippstavlen. Lim inn med Ctrl+V."})");
  }));
  // The error returns to idle after its delay; the next text left behind is not told again.
  // The delay starts just after the status shows, so the clock moves in steps until then.
  const auto idle = [](const auto& lines) { return last_status_is(lines, kIdle); };
  for (int step = 0; step < 10 && !idle(h.shell->calls()); ++step) {
    h.clock.advance(1s);
    // The pause is in real time and lets the other threads start the delay or send the idle status
    // before the clock moves again.
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(idle(h.shell->calls())) << ::testing::PrintToString(h.shell->calls());
  toggle_twice(2);
  // The stats event comes before the final status, so idle has to be waited for. Had the notice
  // been shown again, the last status would be an error, and only an advance of the clock could
  // end it.
  ASSERT_TRUE(h.shell->wait_until([](const auto& lines) { return last_status_is(lines, kIdle); }));
  EXPECT_THAT(h.log->lines(), Contains("paste \"Hei og hå.\" restore=true"));
}

TEST(HotkeyLoopTest, AStopEndsTheLoopWhileItRetriesAndWhileItWaitsForKeys) {
  Harness retrying;
  retrying.desktop->listener_failures = {HotkeyError::tap_unavailable()};
  std::jthread retries([&](std::stop_token stop) { hotkey_event_loop(retrying.state, stop); });
  // The stop has to arrive during the wait between attempts, so the test goes on only when the
  // loop is asleep.
  ASSERT_TRUE(retrying.clock.wait_for_sleepers(1));
  retries.request_stop();
  retries.join();  // though the clock never reaches the next attempt
  EXPECT_THAT(retrying.log->lines(), ElementsAre(kStartListener));

  Harness listening;
  std::jthread events([&](std::stop_token stop) { hotkey_event_loop(listening.state, stop); });
  // This event shows that the listener has started and that the retries are behind the loop.
  ASSERT_TRUE(listening.shell->wait_for("permissions ", 1));
  events.request_stop();
  events.join();  // though the listener stays open
}

TEST(ApplySettingsTest, RerunsSetupForModelGraphicsAndFormatterAndHandsANewHotkeyToTheListener) {
  // One changed setting, with whether setup must run again and which hotkey the listener must have
  // afterwards.
  struct Case {
    std::string_view field;
    std::function<void(Settings&)> change;
    bool setup_runs;
    Hotkey listener;
  };
  const Case cases[] = {
      {"model", [](Settings& s) { s.model = SpeechModel::Small; }, true, DEFAULT_HOTKEY},
      {"use_gpu", [](Settings& s) { s.use_gpu = false; }, true, DEFAULT_HOTKEY},
      {"formatter", [](Settings& s) { s.formatter = Formatter::Local; }, true, DEFAULT_HOTKEY},
      {"hotkey", [](Settings& s) { s.hotkey = Hotkey::RightOption; }, false, Hotkey::RightOption},
      {"language", [](Settings& s) { s.language = Language::En; }, false, DEFAULT_HOTKEY},
      {"vocabulary", [](Settings& s) { s.vocabulary = "Oslo"; }, false, DEFAULT_HOTKEY},
      {"play_sounds", [](Settings& s) { s.play_sounds = false; }, false, DEFAULT_HOTKEY},
      {"paste_enabled", [](Settings& s) { s.paste_enabled = false; }, false, DEFAULT_HOTKEY},
      {"restore_clipboard", [](Settings& s) { s.restore_clipboard = false; }, false,
       DEFAULT_HOTKEY},
      {"onboarded", [](Settings& s) { s.onboarded = true; }, false, DEFAULT_HOTKEY},
  };
  // Each case starts from a new Dictation with the default settings, so the one changed field is
  // the only difference.
  for (const auto& c : cases) {
    Dictation d;
    testing::Gate download;  // holds a setup run, so that it is seen running
    d.setup->hold_speech_download = &download;
    // The recording status proves that the event loop has a listener and is serving it, so there
    // is a running listener for a new hotkey to reach.
    ASSERT_TRUE(d.desktop->press());  // make sure the listener runs
    ASSERT_TRUE(d.shell->wait_for(R"(status {"kind":"recording"})", 1));

    Settings settings = d.state->settings.current();
    c.change(settings);
    ASSERT_TRUE(apply_settings(d.state, settings)) << c.field;
    EXPECT_EQ(d.state->settings.current(), settings) << c.field;
    // With the gate closed, a setup run cannot finish before this check, so the flag shows
    // reliably whether one was started.
    EXPECT_EQ(d.state->setup_running.load(), c.setup_runs) << c.field;
    EXPECT_EQ(d.desktop->listener_hotkey(), c.listener) << c.field;
    if (c.setup_runs) {
      ASSERT_TRUE(download.wait_for_arrival()) << c.field;
      download.open();
      // The gate is destroyed at the end of this round, so the setup run that uses it must be over
      // by then.
      while (d.state->setup_running.load())
        std::this_thread::yield();
    }
  }
}

TEST(ApplySettingsTest, ASettingsFileThatCannotBeWrittenChangesNothing) {
  Harness h;
  std::filesystem::remove(h.state->paths.settings_file);
  // A folder with something in it now stands where the settings file belongs. No file can be
  // renamed over it, not even by root, who would get past a missing write permission.
  std::filesystem::create_directories(h.state->paths.settings_file / "blocked");
  Settings settings = h.state->settings.current();
  // A new model would normally start setup, so the flag checked below shows that the failed save
  // stopped that step too.
  settings.model = SpeechModel::Small;
  EXPECT_FALSE(apply_settings(h.state, settings));
  EXPECT_EQ(h.state->settings.current().model, SpeechModel::Large);
  EXPECT_FALSE(h.state->setup_running.load());
}

}  // namespace
}  // namespace vorla
