#include "engine/whisper/whisper_log.h"

#include <ggml.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <whisper.h>

#include <sstream>

#include "core/util/log.h"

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

TEST_F(WhisperLogTest, LibraryMessagesBecomeOneLinePerMessageAtTheirLevel) {
  // An unreadable model makes whisper.cpp report an error in its own words.
  whisper_context* context = whisper_init_from_file_with_params_no_state(
      "/nonexistent/model.bin", whisper_context_default_params());
  EXPECT_EQ(context, nullptr);

  const std::string log = lines_.str();
  EXPECT_NE(log.find("error vorla_engine::whisper: "
                     "whisper_init_from_file_with_params_no_state: failed to open "
                     "'/nonexistent/model.bin'\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("\n\n"), std::string::npos) << "no empty records: " << log;
}

}  // namespace
}  // namespace vorla
