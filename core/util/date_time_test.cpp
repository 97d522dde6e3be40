/*
 * Checks the RFC 3339 text form of UTC times in both directions, the local calendar day of an
 * instant, and the test for well-formed day keys. Parsed times are compared through
 * format_rfc3339, so the parsing table leans on the formatter that the first test pins down. Only
 * the local-day test depends on the process time zone, which its fixture sets; the others work on
 * fixed inputs.
 */
#include "core/util/date_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "core/util/testing/time_zone.h"

namespace vorla {
namespace {

using namespace std::chrono;

// The nanoseconds count forward from the whole second, also before 1970: the last instant before
// the epoch is 23:59:59 on 31 December 1969 plus 999'999'999, not a negative fraction.
UtcDateTime utc(sys_days day, seconds time_of_day, std::uint32_t nanoseconds = 0) {
  return {day + time_of_day, nanoseconds};
}

TEST(DateTimeTest, FormatsUtcWithTheFewestFractionDigitsOfThreeSixOrNine) {
  constexpr auto day = sys_days(2026y / March / 1);
  const seconds noon_past = 12h + 5min + 9s;
  struct Case {
    UtcDateTime time;
    std::string_view text;
  };
  // Digits come in groups of three: 250'000'000 ns needs three, 1'000 and 120'500'000 need six, 1
  // needs nine, and zero drops the point too.
  const Case cases[] = {
      {utc(day, noon_past), "2026-03-01T12:05:09Z"},
      {utc(day, noon_past, 250'000'000), "2026-03-01T12:05:09.250Z"},
      {utc(day, noon_past, 1'000), "2026-03-01T12:05:09.000001Z"},
      {utc(day, noon_past, 120'500'000), "2026-03-01T12:05:09.120500Z"},
      {utc(day, noon_past, 1), "2026-03-01T12:05:09.000000001Z"},
      {utc(sys_days(1969y / December / 31), 23h + 59min + 59s, 999'999'999),
       "1969-12-31T23:59:59.999999999Z"},
      {utc(sys_days(0y / January / 1), 0s), "0000-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_rfc3339(c.time), c.text);
  }
}

TEST(DateTimeTest, FromWallTimeKeepsNanoseconds) {
  // Adding a nanosecond count makes the whole sum a nanosecond time_point, so nothing is rounded
  // before from() splits it.
  const auto wall = sys_days(2026y / December / 15) + 2h + 17min + 52s + 123456789ns;
  const UtcDateTime time = UtcDateTime::from(wall);
  EXPECT_EQ(format_rfc3339(time), "2026-12-15T02:17:52.123456789Z");
}

TEST(DateTimeTest, ParsesRfc3339WithAnyOffsetIntoUtc) {
  struct Case {
    std::string_view text;
    std::string_view utc;
  };
  // An offset is subtracted to reach UTC: 01:30 at +02:00 is 23:30 the day before, and 23:30 at
  // -01:45 is 01:15 the next day, 29 February because 2024 is a leap year. Second 60 rolls over
  // into the next minute, here into a new year.
  const Case cases[] = {
      {"2026-03-01T12:05:09Z", "2026-03-01T12:05:09Z"},
      {"2026-03-01T12:05:09.25Z", "2026-03-01T12:05:09.250Z"},
      {"2026-03-01t12:05:09z", "2026-03-01T12:05:09Z"},
      {"2026-03-01 12:05:09Z", "2026-03-01T12:05:09Z"},
      {"2026-03-01T01:30:00+02:00", "2026-02-28T23:30:00Z"},
      {"2024-02-28T23:30:00-01:45", "2024-02-29T01:15:00Z"},
      {"2026-03-01T12:05:09.1234567891234Z", "2026-03-01T12:05:09.123456789Z"},
      {"2016-12-31T23:59:60Z", "2017-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59.999999999Z"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_rfc3339(c.text);
    // Stops the test here on failure, since the next line dereferences the result.
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(format_rfc3339(*parsed), c.utc) << c.text;
  }
}

TEST(DateTimeTest, RefusesWhatIsNotAnRfc3339DateTime) {
  // Second 61 is refused although 60 is taken. The two rows at the year limits are well formed and
  // fail only once moved to UTC: 00:30 at +01:00 would be 23:30 in the year before 0.
  const std::string_view refused[] = {
      "",
      "2026-03-01",
      "2026-03-01T12:05:09",           // no offset
      "2026-03-01T12:05Z",             // no seconds
      "2026-02-30T12:00:00Z",          // no such day
      "2025-13-01T12:00:00Z",          // no such month
      "2026-03-01T24:00:00Z",          //
      "2026-03-01T12:60:00Z",          //
      "2026-03-01T12:00:61Z",          //
      "2026-03-01T12:00:00.Z",         // empty fraction
      "2026-03-01T12:00:00+0200",      // offset without colon
      "2026-03-01T12:00:00+24:00",     //
      "2026-03-01T12:00:00Z ",         // trailing space
      "2026-3-01T12:00:00Z",           //
      "+2026-03-01T12:00:00Z",         //
      "0000-01-01T00:30:00+01:00",     // before year 0 in UTC
      "9999-12-31T23:30:00-01:00",     // after year 9999 in UTC
      "2026-03-01T12:00:00\xc2\xa0Z",  //
  };
  for (auto text : refused) {
    EXPECT_FALSE(parse_rfc3339(text)) << text;
  }
}

// GoogleTest builds a new fixture for each test, so a zone chosen in one test is not the starting
// point of the next.
class LocalDayKeyTest : public ::testing::Test {
 protected:
  void use_time_zone(const char* zone) { time_zone_.use(zone); }

 private:
  testing::ScopedTimeZone time_zone_{"UTC"};
};

TEST_F(LocalDayKeyTest, IsTheLocalCalendarDate) {
  use_time_zone("Europe/Oslo");
  // 23:30 UTC on 14 December is 00:30 on the 15th in Oslo (winter time, UTC+1).
  const auto winter = sys_days(2026y / December / 14) + 23h + 30min;
  EXPECT_EQ(local_day_key(winter), "2026-12-15");
  // 22:30 UTC on 30 June is 00:30 on 1 July in Oslo (summer time, UTC+2).
  const auto summer = sys_days(2026y / June / 30) + 22h + 30min;
  EXPECT_EQ(local_day_key(summer), "2026-07-01");

  use_time_zone("America/New_York");
  // The same instant as above, 23:30 UTC, is 18:30 in New York (UTC-5), so the day stays the 14th.
  // The key must follow a zone change made between two calls.
  EXPECT_EQ(local_day_key(winter), "2026-12-14");
  use_time_zone("UTC");
  EXPECT_EQ(local_day_key(sys_days(2026y / January / 5) + 5min), "2026-01-05");
}

TEST(DayKeyTest, OnlyRealDatesInTheFixedForm) {
  for (auto key : {"2026-12-15", "2024-02-29", "0001-01-01"})
    EXPECT_TRUE(is_day_key(key)) << key;
  // The shape alone is not enough: 2025-02-29 has the right form but 2025 is no leap year, while
  // 2024-02-29 above is real.
  for (auto key : {"2025-02-30", "2025-02-29", "2025-13-01", "2025-00-10", "2025-01-00",
                   "2025-1-05", "2025/01/05", "2025-01-05T", "25-01-05", ""}) {
    EXPECT_FALSE(is_day_key(key)) << key;
  }
}

}  // namespace
}  // namespace vorla
