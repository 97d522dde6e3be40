#include "core/stats/stats.h"

#include <limits>

#include "core/util/date_time.h"
#include "core/util/json_fields.h"
#include "core/util/unicode.h"

namespace vorla {
namespace {

using json_fields::Json;

Json day_to_json(const DayStats& day) {
  return {
      {"dictations", day.dictations},
      {"words", day.words},
      {"audio_seconds", day.audio_seconds},
  };
}

Result<DayStats> day_from_json(const Json& json) {
  using json_fields::read;
  DayStats day;
  auto read_member = [&day](std::string_view key, const Json& value) {
    if (key == "dictations")
      return read(value, day.dictations);
    if (key == "words")
      return read(value, day.words);
    if (key == "audio_seconds")
      return read(value, day.audio_seconds);
    return true;
  };
  if (auto read_all = json_fields::read_members(json, "a day of the statistics", read_member);
      !read_all) {
    return std::unexpected(std::move(read_all.error()));
  }
  return day;
}

bool read_days(const Json& json, std::map<std::string, DayStats>& days) {
  if (!json.is_object())
    return false;
  for (const auto& [key, value] : json.items()) {
    if (!is_day_key(key))
      return false;
    auto day = day_from_json(value);
    if (!day)
      return false;
    days[key] = *day;
  }
  return true;
}

// A count that has reached the largest value stays there rather than wrapping to zero.
void add_saturating(std::uint64_t& count, std::uint64_t more) {
  if (__builtin_add_overflow(count, more, &count))
    count = std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

void add_to_stats(Stats& stats, std::uint64_t words, double seconds, const std::string& day_key) {
  add_saturating(stats.dictations, 1);
  add_saturating(stats.words, words);
  stats.audio_seconds += seconds;

  DayStats& day = stats.days[day_key];
  add_saturating(day.dictations, 1);
  add_saturating(day.words, words);
  day.audio_seconds += seconds;

  while (stats.days.size() > MAX_STATS_DAYS)
    stats.days.erase(stats.days.begin());
}

std::uint64_t count_words(std::string_view text) {
  return unicode::split_white_space(text).size();
}

nlohmann::ordered_json stats_to_json(const Stats& stats) {
  Json days = Json::object();
  for (const auto& [key, day] : stats.days)
    days[key] = day_to_json(day);
  return {
      {"dictations", stats.dictations},
      {"words", stats.words},
      {"audio_seconds", stats.audio_seconds},
      {"days", std::move(days)},
  };
}

Result<Stats> stats_from_json(const nlohmann::ordered_json& json) {
  using json_fields::read;
  Stats stats;
  auto read_member = [&stats](std::string_view key, const Json& value) {
    if (key == "dictations")
      return read(value, stats.dictations);
    if (key == "words")
      return read(value, stats.words);
    if (key == "audio_seconds")
      return read(value, stats.audio_seconds);
    if (key == "days")
      return read_days(value, stats.days);
    return true;
  };
  VORLA_TRY(json_fields::read_members(json, "statistics", read_member));
  return stats;
}

}  // namespace vorla
