#pragma once

#include <spdlog/common.h>
#include <spdlog/logger.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Files that include X11's headers include this one too: no name here may be one of
// X11's macros (Always, None, Status, Success, True, ...).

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

// Sets up logging to standard error from SPDLOG_LEVEL (the filter, "info" when unset) and
// VORLA_LOG_STYLE (colour). An invalid value is reported on standard error and ignored.
void configure_logging_from_environment();

// Replaces the filter and the output of every logger, present and future.
void configure_logging(const LogFilter& filter, spdlog::sink_ptr sink);

// The logger of one target, such as "vorla_core::pipeline"; made on first use and kept
// for the rest of the process. Code that logs declares a TargetLogger instead.
std::shared_ptr<spdlog::logger> logger(const std::string& target);

// How code logs under a target: a variable declared once where it is used, in the file's
// anonymous namespace, or as an inline variable in the header of a library whose files
// share the target.
//
//   constinit TargetLogger models_log{"vorla_core::models"};
//   ...
//   models_log->warn("could not remove {}", path.string());
//
// It is constant-initialised, so it can be used from any other static's constructor or
// destructor. The first use, from any thread, looks the logger up with logger() and keeps
// a pointer to it; that stays right because configure_logging changes existing loggers in
// place and none is ever destroyed.
class TargetLogger {
 public:
  // The target is a compile-time constant, so the view refers to static storage.
  explicit consteval TargetLogger(std::string_view target) : target_(target) {}
  TargetLogger(const TargetLogger&) = delete;
  TargetLogger& operator=(const TargetLogger&) = delete;

  spdlog::logger* operator->() const {
    if (spdlog::logger* found = logger_.load(std::memory_order_acquire))
      return found;
    return look_up();
  }

 private:
  spdlog::logger* look_up() const;

  std::string_view target_;
  mutable std::atomic<spdlog::logger*> logger_ = nullptr;
};

}  // namespace vorla
