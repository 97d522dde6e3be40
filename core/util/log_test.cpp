/*
 * Checks the filter grammar, the layout of written lines and the way settings reach loggers. The
 * output tests send everything into a string stream owned by their fixture, then search or match
 * its text. Logger settings belong to the process and outlast a test, so each of these tests
 * configures its own filter and the teardown points the output elsewhere. The environment test
 * captures standard error instead.
 */
#include "core/util/log.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <stdlib.h>

#include <latch>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vorla {
namespace {

using spdlog::level::level_enum;

TEST(LogFilterTest, ParsesLevelsAndTargetDirectives) {
  struct Case {
    std::string_view text;
    std::vector<std::pair<std::string_view, level_enum>> expected;  // target → level
  };
  // The fifth case covers the most: spaces around items are trimmed, the longest directive wins
  // for the pipeline, models falls back to its parent, and "vorla_corex" gets the default because
  // a prefix must end at "::".
  const Case cases[] = {
      {"", {{"vorla_lib::state", level_enum::info}}},
      {"debug", {{"vorla_lib::state", level_enum::debug}}},
      {"WARN", {{"vorla_core::pipeline", level_enum::warn}}},
      {"vorla_core::pipeline=debug",
       {{"vorla_core::pipeline", level_enum::debug}, {"vorla_lib::state", level_enum::info}}},
      {"error, vorla_core=debug ,vorla_core::pipeline=off",
       {{"vorla_core::pipeline", level_enum::off},
        {"vorla_core::models", level_enum::debug},
        {"vorla_corex", level_enum::err},
        {"vorla_engine::llama", level_enum::err}}},
      {"vorla_platform::hotkey", {{"vorla_platform::hotkey", level_enum::trace}}},
  };
  for (const auto& c : cases) {
    const auto filter = parse_log_filter(c.text);
    ASSERT_TRUE(filter.has_value()) << c.text;
    for (const auto& [target, level] : c.expected) {
      EXPECT_EQ(filter->level_for(target), level) << c.text << " for " << target;
    }
  }
}

TEST(LogFilterTest, RejectsInvalidFilters) {
  // In order: an unknown level, an empty target, an empty level, and a level text of "debug=x".
  for (std::string_view text : {"vorla_core=loud", "=debug", "vorla_core=", "a=debug=x"}) {
    EXPECT_FALSE(parse_log_filter(text).has_value()) << text;
  }
}

class LogOutputTest : public ::testing::Test {
 protected:
  // Each call wraps the same stream in a new sink, so text written under an earlier configuration
  // in the same test stays in out_.
  void configure(std::string_view filter_text) {
    auto filter = parse_log_filter(filter_text);
    ASSERT_TRUE(filter);
    configure_logging(*filter, std::make_shared<spdlog::sinks::ostream_sink_mt>(out_));
  }
  // The stream dies with the fixture, so logging must not keep writing to it.
  void TearDown() override {
    configure_logging(LogFilter{}, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  }
  std::ostringstream out_;
};

TEST_F(LogOutputTest, OneLinePerMessageWithTimeLevelTargetAndMessage) {
  configure("info");
  auto log = logger("vorla_core::pipeline");
  log->info("formatted with {} in {} ms", "regler", 3);
  log->debug("hidden at the default level");

  // Level names are padded to five characters, so "info" is followed by two spaces. regex_match
  // needs the whole output to fit, which also proves that the debug message was not written.
  const std::regex line(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z info  vorla_core::pipeline: formatted with regler in 3 ms\n)");
  EXPECT_TRUE(std::regex_match(out_.str(), line)) << out_.str();
}

TEST_F(LogOutputTest, NewConfigurationReachesExistingLoggers) {
  auto log = logger("vorla_engine::llama");
  // The logger exists before this call, so its level must change in place. The filter names no
  // default, so vorla_lib stays at info.
  configure("vorla_engine=debug");
  log->debug("now visible");
  logger("vorla_lib::state")->debug("still hidden");
  EXPECT_NE(out_.str().find("now visible"), std::string::npos);
  EXPECT_EQ(out_.str().find("still hidden"), std::string::npos);
}

// Each is used by one test only, so that its first use happens in that test.
constinit TargetLogger models_log{"vorla_core::models"};
constinit TargetLogger whisper_log{"vorla_engine::whisper"};
constinit TargetLogger hotkey_log{"vorla_platform::hotkey"};

TEST_F(LogOutputTest, TargetLoggerWritesUnderItsTarget) {
  configure("info");
  models_log->info("removed {} files", 2);
  models_log->debug("hidden at the default level");

  const std::regex line(R"(\S+Z info  vorla_core::models: removed 2 files\n)");
  EXPECT_TRUE(std::regex_match(out_.str(), line)) << out_.str();
}

TEST_F(LogOutputTest, TargetLoggerFollowsAConfigurationMadeAfterItsFirstUse) {
  configure("info");
  whisper_log->info("written before");
  whisper_log->debug("hidden before");
  // The pointer cached by the first use stays the same from here on; only the logger's level
  // moves, from info to debug and then to error.
  configure("warn,vorla_engine::whisper=debug");
  whisper_log->debug("written after");
  configure("error");
  whisper_log->warn("hidden after");

  EXPECT_NE(out_.str().find("vorla_engine::whisper: written before\n"), std::string::npos);
  // Both suppressed messages contain "hidden", so one search covers them.
  EXPECT_EQ(out_.str().find("hidden"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("vorla_engine::whisper: written after\n"), std::string::npos)
      << out_.str();
}

TEST_F(LogOutputTest, TargetLoggerFirstUsedByManyThreadsAtOnce) {
  configure("info");
  constexpr int kThreads = 8;
  // Holds all eight threads until the last has arrived, so that their first uses of hotkey_log are
  // likely to overlap.
  std::latch start(kThreads);
  {
    // jthread joins when the vector leaves this block, so the stream is read only after every
    // writer has finished.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&start, i] {
        start.arrive_and_wait();
        hotkey_log->info("from thread {}", i);
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_NE(out_.str().find("vorla_platform::hotkey: from thread " + std::to_string(i) + "\n"),
              std::string::npos)
        << out_.str();
  }
}

TEST(LogEnvironmentTest, InvalidValuesAreReportedAndIgnored) {
  ::setenv("SPDLOG_LEVEL", "vorla_core=loud", 1);
  ::setenv("VORLA_LOG_STYLE", "sometimes", 1);
  ::testing::internal::CaptureStderr();
  // Runs with the capture in place, so the sink's lines and the directly printed warnings both
  // land in the captured text. The rejected filter gives way to the default, info.
  configure_logging_from_environment();
  logger("vorla_lib::state")->info("still logging at info");
  logger("vorla_lib::state")->debug("debug stays hidden");
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("SPDLOG_LEVEL");
  ::unsetenv("VORLA_LOG_STYLE");

  EXPECT_NE(err.find("warning: ignoring invalid SPDLOG_LEVEL value \"vorla_core=loud\""),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("VORLA_LOG_STYLE"), std::string::npos) << err;
  EXPECT_NE(err.find("still logging at info"), std::string::npos) << err;
  EXPECT_EQ(err.find("debug stays hidden"), std::string::npos) << err;
}

}  // namespace
}  // namespace vorla
