#include "engine/whisper/whisper_log.h"

#include <ggml.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <whisper.h>

#include <sstream>

#include "core/util/log.h"
#include "core/util/testing/scratch_folder.h"
#include "tests/fixtures/test_model_phrases.h"
#include "tests/fixtures/whisper_test_model.h"

namespace vorla {
namespace {

class WhisperLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configure_logging(*parse_log_filter("debug"),
                      std::make_shared<spdlog::sinks::ostream_sink_mt>(lines_));
    install_whisper_log_bridge();
  }
  void TearDown() override {
    configure_logging(*parse_log_filter("info"), std::make_shared<spdlog::sinks::stderr_sink_mt>());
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

  fail_to_open_a_model();
  EXPECT_NE(lines_.str().find(kOpenFailure), std::string::npos) << lines_.str();
}

}  // namespace
}  // namespace vorla
