#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// Days kept in Stats::days; the earliest go first.
inline constexpr std::size_t MAX_STATS_DAYS = 60;

// The figures of one local calendar day.
struct DayStats {
  std::uint64_t dictations = 0;
  std::uint64_t words = 0;
  double audio_seconds = 0;

  bool operator==(const DayStats&) const = default;
};

// Running totals since the first dictation, and the same figures for the latest days. The
// totals keep counting days that have left `days`.
struct Stats {
  std::uint64_t dictations = 0;
  std::uint64_t words = 0;
  double audio_seconds = 0;
  // Day key ("YYYY-MM-DD", a real date) to that day's figures; the key order is the date
  // order.
  std::map<std::string, DayStats> days;

  bool operator==(const Stats&) const = default;
};

// Counts one dictation of `words` words and `seconds` of audio on the day `day_key`, then
// drops the earliest days beyond MAX_STATS_DAYS.
void add_to_stats(Stats& stats, std::uint64_t words, double seconds, const std::string& day_key);

// The pieces of `text` between runs of Unicode white space; punctuation joins words.
std::uint64_t count_words(std::string_view text);

// The JSON object: dictations, words, audio_seconds, days (earliest first).
nlohmann::ordered_json stats_to_json(const Stats& stats);

// Reads the JSON object form; every key may be missing (zero or empty), unknown keys are
// skipped, day keys must be real dates, counts must fit 64 bits without sign.
Result<Stats> stats_from_json(const nlohmann::ordered_json& json);

}  // namespace vorla
