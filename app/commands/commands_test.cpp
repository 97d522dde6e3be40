/*
 * Drives the window's command handler against a test harness and checks both the replies and what
 * the commands did. The Commands fixture builds the handler from the harness's desktop, a cell for
 * the state and a cell for the update store. Its call method turns the handler's callback into a
 * returned result, and error_of expects a refusal and returns its text. The handler looks into the
 * two cells at each call, so a test can fill, swap or empty them midway. Effects are then read
 * from the harness's log, the live state or the settings file.
 */
#include "app/commands/commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/state/status_control.h"
#include "app/state/testing/harness.h"
#include "core/settings/vocabulary.h"
#include "core/util/json_parser.h"
#include "core/util/testing/log_capture.h"
#include "engine/whisper/speech_backends.h"
#include "tests/tools/update_server.h"

namespace vorla {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::Gate;
using testing::Harness;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Without the graphics card's entries, which depend on the build and the machine.
constexpr const char* kPlatformInfo =
    R"j({"os":"Linux","version":"0.3.2",)j"
    R"j("hotkeys":[{"id":"fn_space","label":"Fn + mellomrom"},{"id":"fn","label":"Fn"},)j"
    R"j({"id":"right_option","label":"Høyre Alt (AltGr)"},)j"
    R"j({"id":"right_command","label":"Høyre Super (Windows-tasten)"},)j"
    R"j({"id":"right_control","label":"Høyre Ctrl"}],)j"
    R"j("languages":[{"id":"no","label":"Norsk bokmål"},{"id":"nn","label":"Norsk nynorsk"},)j"
    R"j({"id":"en","label":"Engelsk"}],)j"
    R"j("models":[{"id":"large","label":"Large (1,1 GB, best)"},)j"
    R"j({"id":"medium","label":"Medium (540 MB)"},)j"
    R"j({"id":"small","label":"Small (175 MB, raskest)"}],)j"
    R"j("formatters":[{"id":"rules","label":"Regler: tegnsetting og fyllord"},)j"
    R"j({"id":"local","label":"Lokal språkmodell (Qwen3 4B, 2,5 GB nedlasting)"}],)j"
    R"j("hotkey_hint":"De fleste tastaturer sender ikke Fn-tasten videre til Linux; )j"
    R"j(Høyre Ctrl virker på alle. Høyre Alt er AltGr på norsk tastatur og skriver @, {, [ )j"
    R"j(og €, så hvert slikt tegn starter også en diktering.","hotkey_trigger":null})j";

// Every command the window may call, and whether it needs the state.
constexpr std::pair<std::string_view, bool> kCommands[] = {
    {"get_platform", false},
    {"get_settings", true},
    {"save_settings", true},
    {"get_status", true},
    {"set_paused", true},
    {"get_history", true},
    {"clear_history", true},
    {"get_stats", true},
    {"get_permissions", false},
    {"request_accessibility", false},
    {"open_microphone_settings", false},
    {"test_paste", true},
    {"retry_setup", true},
    {"update_state", false},
    {"check_update", false},
    {"install_update", false},
};

// The commands that answer from a thread of their own.
constexpr std::string_view kSlowCommands[] = {"get_platform", "check_update", "install_update"};

// Repeats a whole string, since the std::string constructor repeats only a single char and U+FFFD
// takes three bytes in UTF-8.
std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += piece;
  return text;
}

// The handler over a harness's state and an update store, which the test makes known when
// it likes.
struct Commands {
  // Declared first and so destroyed last; the members below are built from it or run work on it.
  Harness h;
  // The handler shares this cell, not the state inside it, so storing nullptr here later puts the
  // commands back to before start-up has made the state.
  std::shared_ptr<ManagedState> managed = std::make_shared<ManagedState>();
  // Stays empty until a test stores an Updates in it, and until then the update commands refuse.
  std::shared_ptr<ManagedUpdates> managed_updates = std::make_shared<ManagedUpdates>();
  // Stopped before the harness goes, so that no command still runs on it.
  WorkerThreads slow_work{"vorla-update"};
  // Must follow the members it is built from, because members are initialised in the order they
  // are declared.
  CommandHandler handler = make_command_handler({managed, h.desktop, managed_updates, &slow_work});

  Commands() { managed->store(h.state); }

  // The answer, which the slow commands give from a thread of their own and every other
  // command on the calling thread, before the handler returns.
  Result<std::string> call(std::string_view name, std::string_view args = "{}") {
    // Shared with the callback, so that a slow command which answers after the wait below has
    // given up still finds a promise to fulfil.
    auto answer = std::make_shared<std::promise<Result<std::string>>>();
    auto answered = answer->get_future();
    handler(name, args, [answer](Result<std::string> result) { answer->set_value(result); });
    // A wait of zero seconds succeeds only if the reply came before the handler returned, so a
    // quick command that moved to another thread would fail here. Slow commands are exempt,
    // although a call refused in the shared checks is answered at once for them too.
    if (std::ranges::find(kSlowCommands, name) == std::end(kSlowCommands)) {
      EXPECT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::ready) << name;
    }
    // The limit turns a reply that never comes into a failed test instead of a hang.
    if (answered.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
      return fail("no answer");
    return answered.get();
  }

  // An unexpected success is recorded as a failure and gives an empty string, so the caller's
  // comparison can still run.
  std::string error_of(std::string_view name, std::string_view args = "{}") {
    auto answer = call(name, args);
    EXPECT_FALSE(answer.has_value()) << name << " answered " << answer.value_or("");
    return answer ? "" : answer.error().display();
  }

  // Reads the file from disk, past the settings held in memory; a missing file gives an empty
  // string.
  std::string settings_file() const {
    std::ifstream in(h.state->paths.settings_file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The comparison works both ways: a command that needs the state must give exactly this refusal,
// and one that does not may succeed or fail with some other text, as update_state does while its
// store is empty. The empty object is enough even for save_settings, since the state is checked
// before the command reads its own arguments.
TEST(CommandsTest, EachCommandNeedsTheStateOrNotAsTheWindowExpects) {
  Commands c;
  c.managed->store(nullptr);
  for (const auto& [name, needs_state] : kCommands) {
    const auto answer = c.call(name);
    const std::string refusal = "state not managed for command " + std::string(name);
    EXPECT_EQ(!answer && answer.error().display() == refusal, needs_state) << name;
  }
  // Shows that the two desktop commands really ran without a state, in the order of kCommands, and
  // that test_paste was stopped before it reached the desktop.
  EXPECT_THAT(c.h.log->lines(), ElementsAre("request accessibility", "open Privacy_Microphone"));

  // The same handler now finds the state, because it reads the cell anew for each call.
  c.managed->store(c.h.state);
  EXPECT_TRUE(c.call("get_settings"));
}

// The limit is 40 characters, not bytes. With 39 times "a" and then "øø" there are 41 characters
// in 43 bytes, and the echo keeps 40 of them, which is 41 bytes, before the ellipsis.
TEST(CommandsTest, AnUnknownCommandIsRefusedByAShortValidEscapedPrefixOfItsName) {
  Commands c;
  const std::string forty = repeated("a", 40);
  // Each pair holds the name sent and the echo expected. The name with a NUL is given its length,
  // 12, because a plain literal would end at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"format_disk", "format_disk"},
      {forty, forty},
      {forty + "b", forty + "…"},
      {std::string(10'000'000, 'x'), std::string(40, 'x') + "…"},
      {"bad\xff\xfe", "bad\uFFFD\uFFFD"},
      // The cut falls inside "ø"'s two bytes: it is kept whole or not at all.
      {std::string(39, 'a') + "øø", std::string(39, 'a') + "ø…"},
      {std::string(200, '\xff'), repeated("\uFFFD", 40) + "…"},
      // A line end or a NUL would let a name forge a log line of its own.
      {"get_status\nWARN forged", "get_status\\u000aWARN forged"},
      {std::string("get_status\0x", 12), "get_status\\u0000x"},
  };
  for (const auto& [name, echoed] : cases) {
    // A capture for each case keeps the earlier refusals out of the text searched below.
    testing::LogCapture log;
    EXPECT_EQ(c.error_of(name), "unknown command " + echoed) << name.substr(0, 50);
    // The echo is expected twice, since the log line names the command and then quotes the error,
    // which names it again. Both places must shorten and escape it.
    EXPECT_THAT(log.text(), HasSubstr("command " + echoed + " refused: unknown command " + echoed));
    // With the name of ten million characters, this fails if either echo lets the whole name
    // through.
    EXPECT_LT(log.text().size(), 1000u);
  }
}

// Covers commands that read no arguments as well, since the check sits in the step that all calls
// pass. The bad inputs include valid JSON of the wrong type, such as a string that merely contains
// an object, and no text at all.
TEST(CommandsTest, EveryCommandRefusesArgumentsThatAreNotAJsonObject) {
  Commands c;
  // Gives clear_history something to delete, so that a call which was refused but still acted
  // would show.
  c.h.state->records.record_dictation({"hei", "Hei.", 2.5, 300, 0}, [](RecordChange) {});
  const std::string_view bad_arguments[] = {"{", "[]", "3", "null", "\"{}\"", ""};
  for (const auto& [name, needs_state] : kCommands) {
    for (const std::string_view args : bad_arguments) {
      EXPECT_THAT(c.error_of(name, args),
                  StartsWith("invalid arguments for command " + std::string(name) + ": "))
          << name << " " << args;
    }
  }
  // The record is still there and the desktop was never asked for anything, so the refusals came
  // before any command ran.
  EXPECT_THAT(c.h.state->records.history(), ::testing::SizeIs(1));
  EXPECT_THAT(c.h.log->lines(), ::testing::IsEmpty());
}

TEST(CommandsTest, PlatformInfoDescribesThisBuildAndOffersTheKeysOfThisSystem) {
  Commands c;
  // The ordered type keeps the keys as they were sent, so that the dump below can be compared with
  // one literal string.
  auto info = nlohmann::ordered_json::parse(*c.call("get_platform"));
  EXPECT_EQ(info["gpu_backend"], speech_graphics_backend());
  const auto device = speech_graphics_device();
  // Without a graphics device the key is still present, with null as its value.
  EXPECT_EQ(info["gpu_device"],
            device ? nlohmann::ordered_json(device->description) : nlohmann::ordered_json());
  info.erase("gpu_backend");
  info.erase("gpu_device");
  EXPECT_EQ(info.dump(), kPlatformInfo);
}

TEST(CommandsTest, OnWaylandTheHintAndTriggerFollowTheDesktopsShortcut) {
  struct Case {
    const char* name;
    bool listener;
    std::optional<std::string> trigger;
    std::string hint;
  };
  // The hint depends on whether a listener exists, not on whether keys are assigned, so the last
  // two cases share a text and differ only in the trigger.
  const Case cases[] = {
      {"no global shortcut", false, std::nullopt,
       "Dette skrivebordet lar ikke programmer lytte etter en hurtigtast. Knytt kommandoen "
       "«vorla toggle» til en tastatursnarvei i skrivebordets innstillinger, eller «vorla "
       "press» og «vorla release» for å holde tasten inne."},
      {"the desktop assigned keys", true, "Ctrl+Alt+Space",
       "Her bestemmer skrivebordet tastene. Vorla foreslår Alt+Skift+mellomrom for valget over; "
       "du kan endre dem i skrivebordets innstillinger for tastatursnarveier."},
      {"the desktop assigned none yet", true, std::nullopt,
       "Her bestemmer skrivebordet tastene. Vorla foreslår Alt+Skift+mellomrom for valget over; "
       "du kan endre dem i skrivebordets innstillinger for tastatursnarveier."},
  };
  for (const Case& c : cases) {
    Commands commands;
    // Set after the handler was built, which works because get_platform asks for the session at
    // each call.
    commands.h.desktop->session_kind = DesktopSession::Wayland;
    Settings settings;
    settings.hotkey = Hotkey::RightOption;
    ASSERT_TRUE(commands.h.state->settings.save(settings));
    if (c.listener) {
      // Stands in for what the hotkey thread would have stored. The trigger is passed on as it is,
      // so an empty optional means a listener without assigned keys.
      auto cell = std::make_shared<SharedHotkey>(Hotkey::RightOption);
      cell->set_assigned_trigger(c.trigger);
      commands.h.state->hotkey_listener.store(cell);
    }
    const auto info = nlohmann::json::parse(*commands.call("get_platform"));
    EXPECT_EQ(info["hotkey_hint"], c.hint) << c.name;
    // The trigger is null both without a listener and with one that has no keys yet.
    EXPECT_EQ(info["hotkey_trigger"], c.trigger ? nlohmann::json(*c.trigger) : nlohmann::json())
        << c.name;
  }
}

TEST(CommandsTest, SaveSettingsReadsTheArgumentLikeTheFileWithDefaults) {
  Commands c;
  // Two fields are moved off their defaults first, to tell a replacement from a merge: after the
  // save below, which names neither, both must be back at their defaults.
  Settings before;
  before.language = Language::En;
  before.play_sounds = false;
  ASSERT_TRUE(c.h.state->settings.save(before));

  // The unknown key is ignored, not refused, whatever its value.
  EXPECT_EQ(c.call("save_settings", R"({"settings":{"onboarded":true,"unknown":[1]}})"), "null");

  Settings expected;
  expected.onboarded = true;
  EXPECT_EQ(c.h.state->settings.current(), expected);
  // The reply lists the fields that were not sent too, with the defaults they took: "language" is
  // "no" again, not "en".
  EXPECT_EQ(c.call("get_settings"),
            R"({"hotkey":"right_control","language":"no","model":"large","formatter":"rules",)"
            R"("vocabulary":"","use_gpu":true,"play_sounds":true,"paste_enabled":true,)"
            R"("restore_clipboard":true,"onboarded":true})");
  // The space after the colon belongs to the file's layout; the reply to the window is compact.
  EXPECT_THAT(c.settings_file(), ::testing::HasSubstr(R"("onboarded": true)"));
}

// The messages tell three stages apart: arguments that are no JSON object, a missing key, and a
// value that cannot be read as settings.
TEST(CommandsTest, SaveSettingsRefusesBadArgumentsBeforeWritingAnything) {
  Commands c;
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({})", "command save_settings missing required key settings"},
      {R"({"settings":3})", "invalid args settings for command save_settings: "},
      {R"({"settings":{"model":"huge"}})", "invalid args settings for command save_settings: "},
      {R"({"settings":{"use_gpu":"yes"}})", "invalid args settings for command save_settings: "},
      {R"([1])", "invalid arguments for command save_settings: not a JSON object"},
      {R"({"settings":)", "invalid arguments for command save_settings: not JSON"},
  };
  // Only the start is compared, as some of these messages go on with details of what was wrong.
  for (const auto& [args, message] : cases) {
    EXPECT_THAT(c.error_of("save_settings", args), ::testing::StartsWith(message)) << args;
  }
  EXPECT_THAT(c.error_of("save_settings", R"({"settings":{"model":"huge"}})"),
              ::testing::EndsWith(R"(settings has an invalid "model")"));
  // No earlier save made the file in this harness, so its absence proves that none of the refused
  // calls wrote.
  EXPECT_FALSE(std::filesystem::exists(c.h.state->paths.settings_file));
}

// The vocabulary is one character over the limit, and the rest of the object is valid. Since
// onboarded stays false, the save is refused as a whole and not applied in part.
TEST(CommandsTest, SaveSettingsRefusesAVocabularyTooLongInNorwegian) {
  Commands c;
  const std::string args = R"({"settings":{"onboarded":true,"vocabulary":")" +
                           std::string(MAX_VOCABULARY_CHARACTERS + 1, 'x') + R"("}})";
  EXPECT_EQ(c.error_of("save_settings", args),
            "Ordlisten er for lang. Den kan ha høyst 10 000 tegn.");
  EXPECT_FALSE(c.h.state->settings.current().onboarded);
  EXPECT_FALSE(std::filesystem::exists(c.h.state->paths.settings_file));
}

TEST(CommandsTest, SaveSettingsReportsAFileThatCannotBeWritten) {
  Commands c;
  std::filesystem::create_directory(c.h.state->paths.settings_file);  // a folder in the way
  EXPECT_FALSE(c.error_of("save_settings", R"({"settings":{"onboarded":true}})").empty());
  // The settings in memory must not run ahead of the file, so a failed write leaves the old ones
  // in force.
  EXPECT_FALSE(c.h.state->settings.current().onboarded);
}

TEST(CommandsTest, SetPausedOnlySwitchesBetweenIdleAndPaused) {
  Commands c;
  EXPECT_EQ(c.error_of("set_paused"), "command set_paused missing required key paused");
  // The string "yes" is not converted to a boolean.
  EXPECT_THAT(c.error_of("set_paused", R"({"paused":"yes"})"),
              ::testing::StartsWith("invalid args paused for command set_paused: "));

  struct Case {
    Status before;
    bool paused;
    Status after;
  };
  const Case cases[] = {
      {status::Idle{}, true, status::Paused{}},
      {status::Paused{}, false, status::Idle{}},
      {status::Idle{}, false, status::Idle{}},
      {status::Paused{}, true, status::Paused{}},
      {status::Recording{}, true, status::Recording{}},
      {status::Loading{}, false, status::Loading{}},
  };
  // The reply is null even where nothing changes: pausing during a recording is answered like any
  // other call, and the status remains Recording.
  for (const auto& [before, paused, after] : cases) {
    c.h.state->status.store(before);
    EXPECT_EQ(c.call("set_paused", paused ? R"({"paused":true})" : R"({"paused":false})"), "null");
    EXPECT_EQ(current_status(*c.h.state), after) << status_kind(before) << " " << paused;
  }
}

TEST(CommandsTest, StatusReplyCarriesTheStatusAndTheHotkeyError) {
  Commands c;
  EXPECT_EQ(c.call("get_status"), R"({"status":{"kind":"loading"},"hotkey_error":null})");
  // The quotes in the message must come out escaped, because the reply is put together from pieces
  // of JSON text.
  c.h.state->status.store(status::Error{"Fant ikke \"mikrofonen\""});
  c.h.state->hotkey_error.store("Vorla trenger tilgang");
  EXPECT_EQ(c.call("get_status"),
            R"({"status":{"kind":"error","message":"Fant ikke \"mikrofonen\""},)"
            R"("hotkey_error":"Vorla trenger tilgang"})");
}

TEST(CommandsTest, ClearingTheHistoryLeavesTheStatistics) {
  Commands c;
  // One dictation of one word and 2.5 seconds, the figures expected in the history entry and the
  // statistics below.
  c.h.state->records.record_dictation({"hei", "Hei.", 2.5, 300, 0}, [](RecordChange) {});
  const auto history = c.call("get_history");
  ASSERT_TRUE(history);
  const auto entries = parse_json_strictly(*history);
  ASSERT_TRUE(entries && entries->is_array() && entries->size() == 1) << *history;
  EXPECT_EQ((*entries)[0]["formatted"], "Hei.");
  EXPECT_EQ((*entries)[0]["audio_seconds"], 2.5);
  const auto stats = c.call("get_stats");
  ASSERT_TRUE(stats);
  EXPECT_THAT(*stats, ::testing::StartsWith(R"({"dictations":1,"words":1,"audio_seconds":2.5,)"));

  EXPECT_EQ(c.call("clear_history"), "null");
  EXPECT_EQ(c.call("get_history"), "[]");
  // The whole reply is compared with the one from before the clearing, so no figure may change.
  EXPECT_EQ(c.call("get_stats"), *stats);
}

TEST(CommandsTest, PermissionsComeFromTheSystem) {
  Commands c;
  // Null means that the system gave no answer about the permission, which the window must be able
  // to tell from a refusal.
  EXPECT_EQ(c.call("get_permissions"), R"({"accessibility":null})");
  c.h.desktop->accessibility = false;
  EXPECT_EQ(c.call("get_permissions"), R"({"accessibility":false})");
}

TEST(CommandsTest, TestPasteHandsOverTheClipboardChoice) {
  Commands c;
  EXPECT_EQ(c.call("test_paste"), "null");
  Settings no_restore;
  no_restore.restore_clipboard = false;
  ASSERT_TRUE(c.h.state->settings.save(no_restore));
  EXPECT_EQ(c.call("test_paste"), "null");
  // The first call used the default, which restores the clipboard, and the second the saved
  // choice, so the setting is read at each call.
  EXPECT_THAT(c.h.log->lines(), ElementsAre("test paste, restoring", "test paste"));
}

TEST(CommandsTest, RetrySetupStartsOneRunAndAnswersAtOnce) {
  Commands c;
  Gate download;
  // Holds the first run inside its download, so that the second call surely comes while it is
  // still going.
  c.h.setup->hold_speech_download = &download;
  EXPECT_EQ(c.call("retry_setup"), "null");
  ASSERT_TRUE(download.wait_for_arrival());
  EXPECT_EQ(c.call("retry_setup"), "null");  // a run is going: nothing more starts
  download.open();
  // The idle status can be seen before the run has cleared its flag, hence the second wait below.
  ASSERT_TRUE(c.h.shell->wait_until(
      [](const auto& lines) { return testing::last_status_is(lines, R"({"kind":"idle"})"); }));
  while (c.h.state->setup_running.load())
    std::this_thread::yield();
  // A second run would have repeated these lines.
  EXPECT_THAT(c.h.log->lines(), ElementsAre("ensure speech models large",
                                            "load ggml-nb-whisper-large-q5_0.bin "
                                            "ggml-silero-v5.1.2.bin gpu=true"));
}

TEST(CommandsTest, UpdateCommandsWithoutTheStoreSayItIsNotRegistered) {
  Commands c;
  // Idle, so that install_update has no busy status to refuse for.
  c.h.state->status.store(status::Idle{});
  for (const auto* name : {"update_state", "check_update", "install_update"})
    EXPECT_EQ(c.error_of(name), "Oppdateringstilstanden er ikke registrert.") << name;
}

TEST(CommandsTest, UpdateCommandsWorkOnTheRegisteredStore) {
  test::UpdateServer server;
  test::TempFolder program;
  server.publish("1.2.0", program.path());
  Commands c;
  // Puts a new Updates in the cell each time, so what an earlier check found is forgotten. The
  // timeout of one second ends a stalled request long before call gives up at 30.
  const auto register_updates = [&](const std::string& endpoint) {
    c.managed_updates->store(std::make_shared<Updates>(
        make_update_facility({.endpoint = endpoint,
                              .public_key = server.public_key(),
                              .current_version = "1.0.0",
                              .download = {.step_timeout = std::chrono::seconds(1)}}),
        "1.0.0"));
  };
  register_updates(server.endpoint());
  // Asking for the state does not search: the version is null until check_update has found 1.2.0,
  // and is remembered afterwards.
  EXPECT_EQ(c.call("update_state"), R"({"current":"1.0.0","available":null})");
  EXPECT_EQ(c.call("check_update"), R"({"current":"1.0.0","available":"1.2.0"})");
  EXPECT_EQ(c.call("update_state"), R"({"current":"1.0.0","available":"1.2.0"})");

  // An update is available at this point, so the refusal can only come from the status.
  c.h.state->status.store(status::Recording{});
  EXPECT_EQ(c.error_of("install_update"), "Vorla er opptatt. Prøv igjen når statusen er «Klar».");
  c.managed->store(nullptr);
  // The command is listed as needing no state, so it gives its own text for the user here and not
  // the general refusal about an unmanaged state.
  EXPECT_EQ(c.error_of("install_update"), "Vorla er ikke klar.");

  // Whatever went wrong, the window hears one of two texts.
  register_updates(server.server().url() + "/missing.json");
  // The server answers but has no such file, which counts as a configuration fault; the stalled
  // request after it counts as a network fault.
  EXPECT_EQ(c.error_of("check_update"),
            "Oppdateringstjenesten er feil konfigurert. Dette skyldes ikke nettverket ditt.");
  register_updates(server.server().url() + "/stall-head/latest.json");
  EXPECT_EQ(c.error_of("check_update"),
            "Fant ikke oppdateringer. Sjekk at du er på nett og prøv igjen.");
}

TEST(CommandsTest, ASlowCommandDoesNotHoldUpTheOthers) {
  test::UpdateServer server;
  Commands c;
  c.managed_updates->store(std::make_shared<Updates>(
      make_update_facility({.endpoint = server.server().url() + "/stall-head/latest.json",
                            .download = {.step_timeout = std::chrono::seconds(5)}}),
      "1.0.0"));
  std::promise<Result<std::string>> checked;
  auto answer = checked.get_future();
  // Goes to the handler directly, because call would wait for the answer.
  c.handler("check_update", "{}", [&](Result<std::string> result) { checked.set_value(result); });
  // The handler is back while the host still keeps the check waiting.
  EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // Makes sure that the check is under way at the server before the other commands are tried.
  ASSERT_TRUE(server.server().wait_for_line("GET /stall-head/latest.json"));
  // This one is slow as well, so it also shows that two slow commands can run side by side.
  EXPECT_TRUE(c.call("get_platform"));
  EXPECT_TRUE(c.call("get_settings"));
  // Blocks until the stalled request has timed out after five seconds, so the callback has used
  // the local promise before the test ends.
  EXPECT_FALSE(answer.get());
}

}  // namespace
}  // namespace vorla
