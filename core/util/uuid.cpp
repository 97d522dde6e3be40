/*
 * Makes, writes and reads UUIDs as 16 raw bytes. Writing and reading walk the bytes in order and
 * share one rule for where the hyphens fall, so parsed text formats back to its lower-case
 * hyphenated form. Reading first strips a wrapper and settles the length, and only then looks at
 * the digits.
 */
#include "core/util/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace vorla {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Byte indices after which the hyphenated form has a hyphen.
constexpr bool hyphen_after(std::size_t byte) {
  // Four, two, two and two bytes precede the hyphens, which gives digit groups of 8-4-4-4 and
  // leaves six bytes for the last 12.
  return byte == 3 || byte == 5 || byte == 7 || byte == 9;
}

std::optional<std::uint8_t> hex_value(char c) {
  if (c >= '0' && c <= '9')
    return std::uint8_t(c - '0');
  if (c >= 'a' && c <= 'f')
    return std::uint8_t(c - 'a' + 10);
  if (c >= 'A' && c <= 'F')
    return std::uint8_t(c - 'A' + 10);
  return std::nullopt;
}

// 32 hexadecimal digits, with the four hyphens of the long form when `hyphenated`.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
  // Does no bounds checks: the caller must pass exactly 36 characters when `hyphenated`, otherwise
  // 32.
  Uuid uuid;
  std::size_t pos = 0;
  for (std::size_t byte = 0; byte < uuid.bytes.size(); ++byte) {
    const auto high = hex_value(text[pos]);
    const auto low = hex_value(text[pos + 1]);
    if (!high || !low)
      return std::nullopt;
    // For example "4e" gives 4 << 4 | 14 = 0x4E.
    uuid.bytes[byte] = std::uint8_t(*high << 4 | *low);
    pos += 2;
    // The short-circuit matters: pos steps over a character only after bytes 3, 5, 7 and 9 of the
    // hyphenated form.
    if (hyphenated && hyphen_after(byte) && text[pos++] != '-')
      return std::nullopt;
  }
  return uuid;
}

}  // namespace

Uuid random_uuid() {
  Uuid uuid;
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
  // asks for the rest until all 16 are there.
  while (filled < uuid.bytes.size()) {
    const ssize_t got = ::getrandom(uuid.bytes.data() + filled, uuid.bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      throw std::system_error(errno, std::generic_category(), "no random source");
    }
    filled += static_cast<std::size_t>(got);
  }
  // Only the high half of the byte is replaced: 0xAB becomes 0x4B.
  uuid.bytes[6] = std::uint8_t((uuid.bytes[6] & 0x0F) | 0x40);  // version 4
  // The low six bits stay random: 0xFF becomes 0xBF, so this digit is 8, 9, a or b.
  uuid.bytes[8] = std::uint8_t((uuid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return uuid;
}

std::string format_uuid(const Uuid& uuid) {
  std::string text;
  text.reserve(36);
  for (std::size_t byte = 0; byte < uuid.bytes.size(); ++byte) {
    text += kHexDigits[uuid.bytes[byte] >> 4];
    text += kHexDigits[uuid.bytes[byte] & 0x0F];
    if (hyphen_after(byte))
      text += '-';
  }
  return text;
}

// The size is compared first, so front() and back() never see an empty view.
std::optional<Uuid> parse_uuid(std::string_view text) {
  if (text.size() == 45 && text.starts_with("urn:uuid:"))
    text.remove_prefix(9);
  else if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    text = text.substr(1, 36);
  if (text.size() == 36)
    return parse_digits(text, true);
  if (text.size() == 32)
    return parse_digits(text, false);
  return std::nullopt;
}

}  // namespace vorla
