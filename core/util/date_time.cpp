/*
 * Converts between clock times, RFC 3339 text and "YYYY-MM-DD" day keys. Parsing reads fixed
 * columns with read_digits, checks the date against the calendar, then takes the optional fraction
 * and the offset, and subtracts the offset to reach UTC. Times are split with floor rather than
 * truncation, so that moments before 1970 fall in the right second and day. Text that doesn't fit
 * gives an empty optional, not an exception.
 */
#include "core/util/date_time.h"

#include <spdlog/fmt/fmt.h>

#include <ctime>

namespace vorla {
namespace {

using namespace std::chrono;

// The number written with exactly `count` decimal digits at `pos`.
std::optional<int> read_digits(std::string_view text, std::size_t pos, std::size_t count) {
  // Text that is too short gives empty, so callers may ask for columns past the end. They ask for
  // at most 4 digits, which can't overflow an int.
  if (pos + count > text.size())
    return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "YYYY-MM-DD" at the start of `text`, if it is a real date.
std::optional<year_month_day> read_date(std::string_view text) {
  const auto year = read_digits(text, 0, 4);
  const auto month = read_digits(text, 5, 2);
  const auto day = read_digits(text, 8, 2);
  // A day that was read proves at least 10 characters, so text[4] and text[7] are in range only
  // because they are tested last. Anything after the tenth character is ignored here.
  if (!year || !month || !day || text[4] != '-' || text[7] != '-')
    return std::nullopt;
  const year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                            std::chrono::day(unsigned(*day))};
  // Refuses dates such as 2026-02-30, whose digits are fine but which don't exist.
  if (!date.ok())
    return std::nullopt;
  return date;
}

// Nanoseconds from a fraction's digits: "25" is 250 000 000.
std::uint32_t read_fraction(std::string_view digits) {
  std::uint32_t nanoseconds = 0;
  // Always nine steps: "25" becomes 25 and then gains seven zeros, while a tenth digit is never
  // looked at. The largest result, 999 999 999, fits in 32 bits.
  for (std::size_t i = 0; i < 9; ++i) {
    nanoseconds = nanoseconds * 10 + (i < digits.size() ? std::uint32_t(digits[i] - '0') : 0);
  }
  return nanoseconds;
}

// The offset from UTC at `pos`: "Z", "z", "+HH:MM" or "-HH:MM", and nothing after it.
std::optional<seconds> read_offset(std::string_view text, std::size_t pos) {
  if (pos + 1 == text.size() && (text[pos] == 'Z' || text[pos] == 'z'))
    return seconds(0);
  // The length test comes first and keeps text[pos + 3] in range. With pos at the end of the text,
  // both length tests fail and nothing is read.
  if (pos + 6 != text.size() || (text[pos] != '+' && text[pos] != '-') || text[pos + 3] != ':')
    return std::nullopt;
  const auto hours = read_digits(text, pos + 1, 2);
  const auto minutes = read_digits(text, pos + 4, 2);
  if (!hours || !minutes || *hours > 23 || *minutes > 59)
    return std::nullopt;
  const seconds offset = std::chrono::hours(*hours) + std::chrono::minutes(*minutes);
  return text[pos] == '-' ? -offset : offset;
}

bool within_four_digit_years(sys_seconds time) {
  const int year = int(year_month_day(floor<days>(time)).year());
  return year >= 0 && year <= 9999;
}

}  // namespace

UtcDateTime UtcDateTime::from(Clock::WallTime time) {
  // For 0.25 s before the epoch, floor gives -1 s and a rest of 750 000 000 ns. Truncating would
  // leave a negative rest, which would wrap in the unsigned field.
  const auto whole = floor<std::chrono::seconds>(time);
  return {whole, std::uint32_t(duration_cast<std::chrono::nanoseconds>(time - whole).count())};
}

std::string format_rfc3339(const UtcDateTime& time) {
  const auto day = floor<days>(time.seconds);
  const year_month_day date(day);
  const hh_mm_ss clock_time(time.seconds - day);
  std::string text =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), clock_time.hours().count(), clock_time.minutes().count(),
                  clock_time.seconds().count());
  const std::uint32_t ns = time.nanoseconds;
  // The coarsest unit that divides evenly wins: 5 000 000 ns gives ".005", 250 001 000 gives
  // ".250001" and 1 500 gives ".000001500". The zero padding keeps the digits in their decimal
  // places.
  if (ns != 0 && ns % 1'000'000 == 0) {
    text += fmt::format(".{:03}", ns / 1'000'000);
  } else if (ns != 0 && ns % 1'000 == 0) {
    text += fmt::format(".{:06}", ns / 1'000);
  } else if (ns != 0) {
    text += fmt::format(".{:09}", ns);
  }
  text += 'Z';
  return text;
}

std::optional<UtcDateTime> parse_rfc3339(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS, then an optional fraction, then the offset.
  if (text.size() < 20)
    return std::nullopt;
  const auto date = read_date(text);
  const char separator = text[10];
  if (!date || (separator != 'T' && separator != 't' && separator != ' '))
    return std::nullopt;
  const auto hour = read_digits(text, 11, 2);
  const auto minute = read_digits(text, 14, 2);
  const auto second = read_digits(text, 17, 2);
  if (!hour || !minute || !second || text[13] != ':' || text[16] != ':' || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;
  }

  std::size_t pos = 19;
  std::uint32_t nanoseconds = 0;
  if (text[pos] == '.') {
    const std::size_t first_digit = ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
      ++pos;
    // A point with no digit after it is refused.
    if (pos == first_digit)
      return std::nullopt;
    nanoseconds = read_fraction(text.substr(first_digit, pos - first_digit));
  }
  const auto offset = read_offset(text, pos);
  if (!offset)
    return std::nullopt;

  // Adding the seconds carries a leap second's 60 into the next minute.
  const sys_seconds utc =
      sys_days(*date) + hours(*hour) + minutes(*minute) + seconds(*second) - *offset;
  // Checked after the offset is applied, since that can cross a year: 9999-12-31T23:30:00-01:00
  // falls in year 10000 and is refused.
  if (!within_four_digit_years(utc))
    return std::nullopt;
  return UtcDateTime{utc, nanoseconds};
}

std::string local_day_key(Clock::WallTime time) {
  // Floored first, because to_time_t may round or truncate a finer time.
  const std::time_t seconds_since_epoch = system_clock::to_time_t(floor<seconds>(time));
  std::tm local{};
  if (::localtime_r(&seconds_since_epoch, &local) == nullptr) {
    // Out of the C library's range: the UTC date is the best there is.
    const year_month_day date(floor<days>(time));
    return fmt::format("{:04}-{:02}-{:02}", int(date.year()), unsigned(date.month()),
                       unsigned(date.day()));
  }
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 give "2026-03".
  return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool is_day_key(std::string_view text) {
  // The length is tested here because read_date accepts trailing text.
  return text.size() == 10 && read_date(text).has_value();
}

}  // namespace vorla
