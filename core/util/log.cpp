/*
 * Turns filter text and a colour style into settings for named spdlog loggers, and hands those
 * loggers out. A process-wide registry owns the loggers, the current filter and the one sink they
 * write to; configuring swaps what lies behind that sink and resets the level of existing loggers
 * in place. A logger may be asked for before or after configuration, since a new one takes its
 * level from the filter then in force. The environment path parses both variables, configures, and
 * prints its warnings last.
 */
#include "core/util/log.h"

#include <spdlog/fmt/fmt.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "core/util/unicode.h"

namespace vorla {
namespace {

constexpr const char* kFilterVariable = "SPDLOG_LEVEL";
constexpr const char* kStyleVariable = "VORLA_LOG_STYLE";
// Time in UTC, level, target, message.
constexpr const char* kLinePattern = "%Y-%m-%dT%H:%M:%S.%fZ %^%-5l%$ %n: %v";

// Case does not matter, so "WARN" reads as warn. Any name outside the table gives an empty result,
// which is how parse_log_filter tells a level from a target.
std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
  static const std::map<std::string, spdlog::level::level_enum, std::less<>> levels = {
      {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},
      {"info", spdlog::level::info},   {"warn", spdlog::level::warn},
      {"error", spdlog::level::err},   {"off", spdlog::level::off},
  };
  const auto found = levels.find(unicode::to_lower(text));
  if (found == levels.end())
    return std::nullopt;
  return found->second;
}

bool covers(std::string_view directive_target, std::string_view target) {
  if (!target.starts_with(directive_target))
    return false;
  // The rest must be empty or start at a separator: for "vorla_core", the target
  // "vorla_core::models" leaves "::models" and is covered, while "vorla_corex" leaves "x" and is
  // not.
  const auto rest = target.substr(directive_target.size());
  return rest.empty() || rest.starts_with("::");
}

// Every logger writes into one distributing sink, so that a new configuration reaches
// loggers that were made before it.
class Registry {
 public:
  // Never destroyed, so that the loggers it made outlive everything that logs, static
  // destructors and detached threads included.
  static Registry& instance() {
    static Registry* const registry = new Registry;
    return *registry;
  }

  std::shared_ptr<spdlog::logger> get(const std::string& target) {
    // The lock spans both making the logger and reading the filter, so a logger made while
    // configure runs either gets its level from the new filter here or is found by configure's
    // loop.
    std::lock_guard lock(mutex_);
    auto& slot = loggers_[target];
    if (!slot) {
      slot = std::make_shared<spdlog::logger>(target, output_);
      slot->set_level(filter_.level_for(target));
    }
    return slot;
  }

  void configure(const LogFilter& filter, spdlog::sink_ptr sink) {
    // The formatter is set before the sink is attached, so no line leaves in spdlog's default
    // layout. The time must be UTC because the pattern ends it with a literal Z.
    sink->set_formatter(
        std::make_unique<spdlog::pattern_formatter>(kLinePattern, spdlog::pattern_time_type::utc));
    output_->set_sinks({std::move(sink)});
    std::lock_guard lock(mutex_);
    filter_ = filter;
    for (auto& [target, logger] : loggers_)
      logger->set_level(filter_.level_for(target));
  }

 private:
  // Starts with the default filter on standard error, so loggers work before anything is
  // configured.
  Registry() : output_(std::make_shared<spdlog::sinks::dist_sink_mt>()) {
    configure(LogFilter{}, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  }

  std::mutex mutex_;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> output_;
  LogFilter filter_;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers_;
};

enum class LogStyle { Auto, Always, Never };

// Reads "auto", "always" or "never".
std::optional<LogStyle> parse_log_style(std::string_view text) {
  const std::string lowered = unicode::to_lower(text);
  if (lowered == "auto")
    return LogStyle::Auto;
  if (lowered == "always")
    return LogStyle::Always;
  if (lowered == "never")
    return LogStyle::Never;
  return std::nullopt;
}

spdlog::color_mode color_mode_of(LogStyle style) {
  switch (style) {
    case LogStyle::Always:
      return spdlog::color_mode::always;
    case LogStyle::Never:
      return spdlog::color_mode::never;
    case LogStyle::Auto:
      break;
  }
  return spdlog::color_mode::automatic;
}

}  // namespace

spdlog::level::level_enum LogFilter::level_for(std::string_view target) const {
  const Directive* best = nullptr;
  for (const auto& directive : directives) {
    // The strict comparison keeps the first of two directives for the same target:
    // "a=debug,a=warn" gives debug.
    if (covers(directive.target, target) &&
        (!best || directive.target.size() > best->target.size())) {
      best = &directive;
    }
  }
  return best ? best->level : default_level;
}

std::optional<LogFilter> parse_log_filter(std::string_view text) {
  LogFilter filter;
  std::size_t start = 0;
  // start may equal the size, for empty text or after a trailing comma: that last item is empty
  // and skipped, and comma + 1 then passes the size and ends the loop.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const auto item = unicode::trim_white_space(text.substr(start, comma - start));
    start = comma + 1;
    if (item.empty())
      continue;

    // Splits at the first equals sign, so "a=debug=x" has the level text "debug=x", which rejects
    // the whole filter.
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      // A bare word is either a level for everything or a target to log in full.
      if (auto level = parse_level(item)) {
        filter.default_level = *level;
      } else {
        filter.directives.push_back({std::string(item), spdlog::level::trace});
      }
      continue;
    }
    const auto target = unicode::trim_white_space(item.substr(0, equals));
    const auto level = parse_level(unicode::trim_white_space(item.substr(equals + 1)));
    if (target.empty() || !level)
      return std::nullopt;
    filter.directives.push_back({std::string(target), *level});
  }
  return filter;
}

void configure_logging_from_environment() {
  std::vector<std::string> warnings;

  LogFilter filter;
  if (const char* text = std::getenv(kFilterVariable)) {
    if (auto parsed = parse_log_filter(text)) {
      filter = std::move(*parsed);
    } else {
      warnings.push_back(fmt::format("ignoring invalid {} value \"{}\"", kFilterVariable, text));
    }
  }

  LogStyle style = LogStyle::Auto;
  if (const char* text = std::getenv(kStyleVariable)) {
    if (auto parsed = parse_log_style(text)) {
      style = *parsed;
    } else {
      warnings.push_back(
          fmt::format("ignoring invalid {} value \"{}\" (expected auto, always "
                      "or never)",
                      kStyleVariable, text));
    }
  }

  configure_logging(filter,
                    std::make_shared<spdlog::sinks::stderr_color_sink_mt>(color_mode_of(style)));
  // Straight to standard error: the filter that would govern a logger is what failed.
  for (const auto& warning : warnings)
    std::fprintf(stderr, "warning: %s\n", warning.c_str());
}

void configure_logging(const LogFilter& filter, spdlog::sink_ptr sink) {
  Registry::instance().configure(filter, std::move(sink));
}

std::shared_ptr<spdlog::logger> logger(const std::string& target) {
  return Registry::instance().get(target);
}

spdlog::logger* TargetLogger::look_up() const {
  // Threads that race here get the same logger and store the same pointer.
  spdlog::logger* found = logger(std::string(target_)).get();
  // Pairs with the acquire load in operator->, so a thread that sees the pointer also sees the
  // finished logger. The raw pointer outlives the temporary shared_ptr because the registry keeps
  // its own.
  logger_.store(found, std::memory_order_release);
  return found;
}

}  // namespace vorla
