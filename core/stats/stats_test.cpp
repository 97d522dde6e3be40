/*
 * Tests the figures in memory and their JSON reading, without files: adding up within a day,
 * counts at their limit, dropping old days, counting words and refusing faulty input.
 */
#include "core/stats/stats.h"

#include <gtest/gtest.h>
#include <spdlog/fmt/fmt.h>

#include <chrono>
#include <limits>

#include "core/util/json_parser.h"

namespace vorla {
namespace {

TEST(StatsTest, DictationsOnOneDayAddUpInOneMember) {
  Stats stats;
  add_to_stats(stats, 3, 1.5, "2026-12-15");
  // A dictation without words still counts as a dictation and adds its seconds.
  add_to_stats(stats, 0, 2.0, "2026-12-15");
  EXPECT_EQ(stats.dictations, 2u);
  EXPECT_EQ(stats.words, 3u);
  EXPECT_EQ(stats.audio_seconds, 3.5);
  ASSERT_EQ(stats.days.size(), 1u);
  EXPECT_EQ(stats.days.at("2026-12-15"), (DayStats{2, 3, 3.5}));
}

TEST(StatsTest, CountsAtTheirLargestStayThere) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  Stats stats;
  stats.dictations = kMost;
  stats.words = kMost - 2;
  // The totals and the day start at different distances from the limit, so both the count already
  // there and those that would pass it are covered: adding 5 words to two below the largest would
  // otherwise wrap to 2.
  stats.days["2026-12-15"] = DayStats{kMost, kMost - 1, 0};
  add_to_stats(stats, 5, 1.0, "2026-12-15");
  EXPECT_EQ(stats.dictations, kMost);
  EXPECT_EQ(stats.words, kMost);
  EXPECT_EQ(stats.days.at("2026-12-15"), (DayStats{kMost, kMost, 1.0}));
}

TEST(StatsTest, SixtyFirstDayDropsTheEarliestButTheTotalsKeepIt) {
  Stats stats;
  using namespace std::chrono;
  // Sixty-one days from 1 January 2026 end on 2 March, as January and February have 59 days
  // between them. Dropping one leaves 2 January as the earliest, while the totals keep 61
  // dictations of 2 words, 122 in all.
  for (int day = 0; day < 61; ++day) {
    const year_month_day date(sys_days(2026y / January / 1) + days(day));
    // The zero padding matters because days are dropped in key order: unpadded, month 10 would
    // sort before month 2.
    add_to_stats(stats, 2, 1.0,
                 fmt::format("{:04}-{:02}-{:02}", int(date.year()), unsigned(date.month()),
                             unsigned(date.day())));
  }
  EXPECT_EQ(stats.days.size(), MAX_STATS_DAYS);
  EXPECT_EQ(stats.days.begin()->first, "2026-01-02");
  EXPECT_EQ(stats.days.rbegin()->first, "2026-03-02");
  EXPECT_EQ(stats.dictations, 61u);
  EXPECT_EQ(stats.words, 122u);
  EXPECT_EQ(stats.audio_seconds, 61.0);
}

TEST(StatsTest, CountsPiecesBetweenRunsOfWhiteSpace) {
  struct Case {
    std::string_view text;
    std::uint64_t words;
  };
  // Punctuation standing alone between spaces counts as a piece, which is how the line with three
  // dots reaches 5. The non-breaking, em and ideographic spaces and the line separator all divide
  // words.
  const Case cases[] = {
      {"en  to\ttre", 3},
      {"", 0},
      {" \t\n\u00a0\u3000", 0},
      {"Hei, verden!", 2},
      {"e-post, 12.5 kr ... ok", 5},
      {"ord\u00a0ord\u2003ord\u3000ord\u2028ord", 5},
      {"null\u200bbredde", 1},  // zero width space is not White_Space
      {"  ledende og etterfølgende  ", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(count_words(c.text), c.words) << c.text;
  }
}

TEST(StatsTest, ReadsWhatIsThereAndRefusesFaults) {
  struct Case {
    std::string_view json;
    std::optional<Stats> expected;
  };
  // Counts must be written as integers, so 1.0 is refused, whereas the seconds accept a plain 3.
  // 18446744073709551616 is one more than 64 bits can hold. 29 February 2024 is a real date, and a
  // month without its leading zero is not a valid key.
  const Case cases[] = {
      {"{\"words\": 7}", Stats{.words = 7, .days = {}}},
      {"{}", Stats{}},
      {"{\"audio_seconds\": 3, \"theme\": [1], \"days\": {\"2024-02-29\": {\"extra\": 1}}}",
       Stats{.audio_seconds = 3.0, .days = {{"2024-02-29", DayStats{}}}}},
      {"{\"days\": {\"2025-13-01\": {}}}", std::nullopt},
      {"{\"days\": {\"2025-1-01\": {}}}", std::nullopt},
      {"{\"days\": {\"2025-01-01\": 4}}", std::nullopt},
      {"{\"days\": []}", std::nullopt},
      {"{\"dictations\": -1}", std::nullopt},
      {"{\"dictations\": 1.0}", std::nullopt},
      {"{\"words\": 18446744073709551616}", std::nullopt},
      {"{\"days\": {\"2025-01-01\": {\"words\": \"3\"}}}", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto json = parse_json_strictly(c.json);
    // Shows that the text is sound JSON, so a refusal below comes from stats_from_json and not
    // from the parser.
    ASSERT_TRUE(json) << c.json;
    const auto stats = stats_from_json(*json);
    // Stops the test on a mismatch, so `expected` is known to hold a value when it is dereferenced
    // below.
    ASSERT_EQ(stats.has_value(), c.expected.has_value()) << c.json;
    if (stats) {
      EXPECT_EQ(*stats, *c.expected) << c.json;
    }
  }
}

}  // namespace
}  // namespace vorla
