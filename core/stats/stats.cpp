/*
 * Keeps the dictation figures and converts them to and from JSON. add_to_stats updates the running
 * totals and the day's entry side by side, so that trimming old days leaves the totals as they
 * were. Reading and writing share the member tables, with the days handled by their own pair of
 * functions.
 */
#include "core/stats/stats.h"

#include <limits>

#include "core/util/date_time.h"
#include "core/util/json_members.h"
#include "core/util/unicode.h"

namespace vorla {
namespace {

using json_fields::field;
using json_fields::Json;

const json_fields::Members<DayStats>& day_members() {
  static const json_fields::Members<DayStats> members = {
      {"dictations", field(&DayStats::dictations)},
      {"words", field(&DayStats::words)},
      {"audio_seconds", field(&DayStats::audio_seconds)},
  };
  return members;
}

Json days_to_json(const std::map<std::string, DayStats>& days) {
  Json json = Json::object();
  for (const auto& [key, day] : days)
    json[key] = json_fields::write_record(day, day_members());
  return json;
}

bool read_days(const Json& json, std::map<std::string, DayStats>& days) {
  if (!json.is_object())
    return false;
  for (const auto& [key, value] : json.items()) {
    // One impossible date or faulty day refuses the whole set of days; nothing is skipped to
    // rescue the rest.
    if (!is_day_key(key))
      return false;
    auto day = json_fields::read_record(value, "a day of the statistics", day_members());
    if (!day)
      return false;
    days[key] = *day;
  }
  return true;
}

const json_fields::Members<Stats>& stats_members() {
  static const json_fields::Members<Stats> members = {
      {"dictations", field(&Stats::dictations)},
      {"words", field(&Stats::words)},
      {"audio_seconds", field(&Stats::audio_seconds)},
      {"days", field(&Stats::days, days_to_json, read_days)},
  };
  return members;
}

// A count that has reached the largest value stays there rather than wrapping to zero.
void add_saturating(std::uint64_t& count, std::uint64_t more) {
  // On overflow the builtin stores the wrapped sum and returns true, so the count has to be
  // overwritten: three below wrapping plus 5 would leave 2.
  if (__builtin_add_overflow(count, more, &count))
    count = std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

void add_to_stats(Stats& stats, std::uint64_t words, double seconds, const std::string& day_key) {
  add_saturating(stats.dictations, 1);
  add_saturating(stats.words, words);
  stats.audio_seconds += seconds;

  // Creates the day with zero figures at its first dictation. The reference must not be used after
  // the loop below, which may erase this very day.
  DayStats& day = stats.days[day_key];
  add_saturating(day.dictations, 1);
  add_saturating(day.words, words);
  day.audio_seconds += seconds;

  // Keys sort by date, so the first is the earliest. A loop is needed because statistics read from
  // a file may hold more than one day too many. A new day earlier than sixty kept ones is itself
  // dropped, and counts in the totals only.
  while (stats.days.size() > MAX_STATS_DAYS)
    stats.days.erase(stats.days.begin());
}

std::uint64_t count_words(std::string_view text) {
  return unicode::split_white_space(text).size();
}

nlohmann::ordered_json stats_to_json(const Stats& stats) {
  return json_fields::write_record(stats, stats_members());
}

Result<Stats> stats_from_json(const nlohmann::ordered_json& json) {
  return json_fields::read_record(json, "statistics", stats_members());
}

}  // namespace vorla
