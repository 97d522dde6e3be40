#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorla {

// A 128-bit universally unique identifier.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  bool operator==(const Uuid&) const = default;
};

// A random version-4 UUID (RFC 4122 variant) drawn from the operating system's random
// source. Throws std::system_error if the system has none.
Uuid random_uuid();

// The 36-character lower-case hyphenated form, 8-4-4-4-12 hexadecimal digits.
std::string format_uuid(const Uuid& uuid);

// The hyphenated form, the 32 digits alone, or either of those as "{...}" or
// "urn:uuid:..."; digits in either case. Any version.
std::optional<Uuid> parse_uuid(std::string_view text);

}  // namespace vorla
