#pragma once

#include <spdlog/common.h>
#include <spdlog/logger.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla {

// Which messages are written: a default level and levels for targets. A directive for a
// target also covers the targets beneath it ("vorla_core" covers "vorla_core::pipeline");
// the longest matching target wins.
struct LogFilter {
  struct Directive {
    std::string target;
    spdlog::level::level_enum level;
  };

  spdlog::level::level_enum default_level = spdlog::level::info;
  std::vector<Directive> directives;

  spdlog::level::level_enum level_for(std::string_view target) const;
};

// Reads a filter such as "info", "debug" or "warn,vorla_core::pipeline=debug".
// Empty when the text is not a valid filter.
std::optional<LogFilter> parse_log_filter(std::string_view text);

enum class LogStyle { Auto, Always, Never };

// Reads "auto", "always" or "never".
std::optional<LogStyle> parse_log_style(std::string_view text);

// Sets up logging to standard error from SPDLOG_LEVEL (the filter, "info" when unset) and
// VORLA_LOG_STYLE (colour). An invalid value is reported on standard error and ignored.
void configure_logging_from_environment();

// Replaces the filter and the output of every logger, present and future.
void configure_logging(const LogFilter& filter, spdlog::sink_ptr sink);

// The logger of one target, such as "vorla_core::pipeline"; made on first use.
// Cheap enough to call per message, though callers usually keep the pointer.
std::shared_ptr<spdlog::logger> logger(const std::string& target);

}  // namespace vorla
