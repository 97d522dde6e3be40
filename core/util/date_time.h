#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/clock.h"

namespace vorla {

// A moment in UTC to the nanosecond, anywhere in the years 0000 to 9999.
struct UtcDateTime {
  std::chrono::sys_seconds seconds{};
  std::uint32_t nanoseconds = 0;  // below one second

  static UtcDateTime from(Clock::WallTime time);

  auto operator<=>(const UtcDateTime&) const = default;
};

// RFC 3339 in UTC, such as "2026-03-01T12:05:09.250Z": a fraction of 3, 6 or 9 digits,
// the fewest that hold it exactly, and none when it is zero.
std::string format_rfc3339(const UtcDateTime& time);

// An RFC 3339 date-time ("T", "t" or a space between date and time; "Z", "z" or a numeric
// offset), converted to UTC. Fraction digits past the ninth are dropped; a leap second
// (":60") reads as the first moment of the next minute. Empty when the text is not such a
// date-time or falls outside the years 0000 to 9999 in UTC.
std::optional<UtcDateTime> parse_rfc3339(std::string_view text);

// The calendar date of `time` in the system's local time zone, as "YYYY-MM-DD".
std::string local_day_key(Clock::WallTime time);

// Whether `text` is a real date written "YYYY-MM-DD".
bool is_day_key(std::string_view text);

}  // namespace vorla
