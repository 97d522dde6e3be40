/*
 * Runs real library messages through the log bridge and reads what arrives in a string stream. The
 * fixture points the logging at that stream and installs the bridge; the tests then make
 * whisper.cpp fail, call the installed ggml callback directly, or run a transcription. Most checks
 * compare level, logger and text together, since the bridge decides all three. The callbacks stay
 * installed for the whole process, while the sink is changed for each test.
 */
#include "engine/whisper/whisper_log.h"

#include <ggml.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <whisper.h>

#include <sstream>
#include <thread>

#include "core/util/log.h"
#include "core/util/testing/scratch_folder.h"
#include "engine/whisper/testing/test_audio.h"
#include "engine/whisper/whisper_engine.h"
#include "tests/fixtures/test_model_phrases.h"
#include "tests/fixtures/whisper_test_model.h"

namespace vorla {
namespace {

class WhisperLogTest : public ::testing::Test {
 protected:
  // Debug is let through because the bridge lowers some messages to that level, and the tests must
  // see them there.
  void SetUp() override {
    configure_logging(*parse_log_filter("debug"),
                      std::make_shared<spdlog::sinks::ostream_sink_mt>(lines_));
    install_whisper_log_bridge();
  }
  // The stream sink refers to `lines_`, so another sink takes its place before the fixture is
  // destroyed.
  void TearDown() override {
    configure_logging(*parse_log_filter("info"), std::make_shared<spdlog::sinks::stderr_sink_mt>());
  }

  // The log so far without its time stamps: "level logger: text", a line each.
  std::string records() const {
    // Relies on the time stamp being one word without spaces. The level is the next word, and the
    // remainder of the line holds logger and text.
    std::istringstream log(lines_.str());
    std::string records;
    std::string time;
    std::string level;
    std::string rest;
    while (log >> time >> level && std::getline(log >> std::ws, rest))
      records += level + " " + rest + "\n";
    return records;
  }

  std::ostringstream lines_;
};

// An unreadable model makes whisper.cpp report an error in its own words.
void fail_to_open_a_model() {
  whisper_context* context = whisper_init_from_file_with_params_no_state(
      "/nonexistent/model.bin", whisper_context_default_params());
  EXPECT_EQ(context, nullptr);
}

constexpr const char* kOpenFailure =
    "error vorla_engine::whisper: whisper_init_from_file_with_params_no_state: failed to open "
    "'/nonexistent/model.bin'\n";

TEST_F(WhisperLogTest, LibraryMessagesBecomeOneLinePerMessageAtTheirLevel) {
  fail_to_open_a_model();

  const std::string log = lines_.str();
  EXPECT_NE(log.find(kOpenFailure), std::string::npos) << log;
  // The library ends its line with a newline and the sink adds one per record, so a newline passed
  // on would show as an empty line.
  EXPECT_EQ(log.find("\n\n"), std::string::npos) << "no empty records: " << log;
}

TEST_F(WhisperLogTest, WritingATestModelKeepsTheBridgeAndLogsOnlyItsErrors) {
  const testing::ScratchFolder scratch;
  auto written = test_models::write_whisper_test_model(
      VORLA_WHISPER_VOCABULARY_FILE,
      {.segments = {test_models::kPhrase}, .exact_size = std::nullopt}, scratch / "m.bin");
  ASSERT_TRUE(written) << written.error().display();
  EXPECT_EQ(lines_.str().find("whisper_model_load"), std::string::npos)
      << "reading the vocabulary is not narrated: " << lines_.str();

  // The bridge installs its callbacks once per process, so nothing would put them back if writing
  // the model had replaced them. A second failure that still reaches the log shows they are in
  // place.
  fail_to_open_a_model();
  EXPECT_NE(lines_.str().find(kOpenFailure), std::string::npos) << lines_.str();
}

// A message as the libraries send it, through the callback the bridge has installed.
void send_ggml_message(ggml_log_level level, const char* text) {
  ggml_log_callback callback = nullptr;
  void* user_data = nullptr;
  // The user data must go along with the callback: the bridge reads from it which logger to use.
  ggml_log_get(&callback, &user_data);
  ASSERT_NE(callback, nullptr);
  callback(level, text, user_data);
}

TEST_F(WhisperLogTest, AThresholdDropsOrLowersMessagesOnlyOnItsThreadAndOnlyWhileItLives) {
  struct Case {
    const char* name;
    ggml_log_level lowest;
    ggml_log_level own_level_from;
    std::string expected;
  };
  // NONE is ggml's lowest level, so as a threshold it affects nothing. ERROR as `lowest` leaves
  // one record of four. WARN as `own_level_from` turns information into debug and leaves warnings
  // and errors alone.
  const Case cases[] = {
      {"as they are", GGML_LOG_LEVEL_NONE, GGML_LOG_LEVEL_NONE,
       "debug vorla_engine::ggml: d\ninfo vorla_engine::ggml: i continued\n"
       "warning vorla_engine::ggml: w\nerror vorla_engine::ggml: e\n"},
      {"errors only", GGML_LOG_LEVEL_ERROR, GGML_LOG_LEVEL_NONE, "error vorla_engine::ggml: e\n"},
      {"information at debug level", GGML_LOG_LEVEL_NONE, GGML_LOG_LEVEL_WARN,
       "debug vorla_engine::ggml: d\ndebug vorla_engine::ggml: i continued\n"
       "warning vorla_engine::ggml: w\nerror vorla_engine::ggml: e\n"},
  };
  const auto send_every_level = [] {
    send_ggml_message(GGML_LOG_LEVEL_DEBUG, "d\n");
    // No newline yet, so this piece waits for the next one and both become the record "i
    // continued". When the first piece is dropped, its continuation must go too.
    send_ggml_message(GGML_LOG_LEVEL_INFO, "i ");
    send_ggml_message(GGML_LOG_LEVEL_CONT, "continued\n");
    send_ggml_message(GGML_LOG_LEVEL_WARN, "w\n");
    send_ggml_message(GGML_LOG_LEVEL_ERROR, "e\n");
  };
  for (const Case& c : cases) {
    lines_.str("");
    {
      const WhisperLogThreshold threshold(c.lowest, c.own_level_from);
      send_every_level();
      EXPECT_EQ(records(), c.expected) << c.name;

      lines_.str("");
      // The thresholds are thread-local, so a new thread starts without them and logs as in the
      // first case, although `threshold` is still alive here. Joining first makes the records
      // complete before they are read.
      std::thread(send_every_level).join();
      EXPECT_EQ(records(), cases[0].expected) << c.name << ": another thread";
    }
    // The threshold's destructor has run by now and put back the levels from before it.
    lines_.str("");
    send_every_level();
    EXPECT_EQ(records(), cases[0].expected) << c.name << ": once it has gone";
  }
}

// Loading a model tells what it loads, at information level: the speech model, and the
// voice-activity model on the first transcription. A transcription's own narration (the
// speech segments found, the decoding) goes to the debug log.
TEST_F(WhisperLogTest, ATranscriptionLogsNothingAtInformationLevel) {
  auto engine =
      load_speech_engine(testing::test_model("whisper-phrase.bin").string(),
                         testing::shared_fixture("silero-vad-v6.2.0.bin").string(), false);
  ASSERT_TRUE(engine) << engine.error().display();
  EXPECT_NE(records().find("info vorla_engine::whisper: whisper_model_load"), std::string::npos)
      << records();
  const std::vector<float> speech =
      testing::read_mono_16k(testing::shared_fixture("speech-en-16k.wav"));

  // The first round may log at information level because it loads the voice-activity model. The
  // second finds it loaded and has to stay quiet.
  for (const bool first : {true, false}) {
    lines_.str("");
    auto transcript = (*engine)->transcribe(speech, Language::En, {});
    ASSERT_TRUE(transcript) << transcript.error().display();
    EXPECT_EQ(transcript->text, test_models::kPhrase);
    // The added newline lets a search for "\ninfo " match the first record too, and only at the
    // start of a line.
    const std::string log = "\n" + records();
    EXPECT_NE(log.find("\ndebug vorla_engine::whisper: whisper_vad_segments_from_samples"),
              std::string::npos)
        << log;
    if (first) {
      EXPECT_NE(log.find("\ninfo vorla_engine::whisper: whisper_vad_init_from_file_with_params"),
                std::string::npos)
          << log;
    } else {
      EXPECT_EQ(log.find("\ninfo "), std::string::npos) << log;
    }
  }
}

}  // namespace
}  // namespace vorla
