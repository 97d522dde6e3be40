#include "core/util/log.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <stdlib.h>

#include <regex>
#include <sstream>

namespace vorla {
namespace {

using spdlog::level::level_enum;

TEST(LogFilterTest, ParsesLevelsAndTargetDirectives) {
  struct Case {
    std::string_view text;
    std::vector<std::pair<std::string_view, level_enum>> expected;  // target → level
  };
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
  for (std::string_view text : {"vorla_core=loud", "=debug", "vorla_core=", "a=debug=x"}) {
    EXPECT_FALSE(parse_log_filter(text).has_value()) << text;
  }
}

class LogOutputTest : public ::testing::Test {
 protected:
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

  const std::regex line(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z info  vorla_core::pipeline: formatted with regler in 3 ms\n)");
  EXPECT_TRUE(std::regex_match(out_.str(), line)) << out_.str();
}

TEST_F(LogOutputTest, NewConfigurationReachesExistingLoggers) {
  auto log = logger("vorla_engine::llama");
  configure("vorla_engine=debug");
  log->debug("now visible");
  logger("vorla_lib::state")->debug("still hidden");
  EXPECT_NE(out_.str().find("now visible"), std::string::npos);
  EXPECT_EQ(out_.str().find("still hidden"), std::string::npos);
}

TEST(LogEnvironmentTest, InvalidValuesAreReportedAndIgnored) {
  ::setenv("SPDLOG_LEVEL", "vorla_core=loud", 1);
  ::setenv("VORLA_LOG_STYLE", "sometimes", 1);
  ::testing::internal::CaptureStderr();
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
