/*
 * Parses version text from the back and orders the results. Parsing cuts at the first plus sign,
 * then at the first dash, and reads what is left as three numbers; build identifiers are checked
 * and dropped, while pre-release identifiers are kept as strings. Ordering looks at the numbers
 * first and then at the pre-release identifiers one by one. The full input stays in text_, which
 * takes no part in the ordering.
 */
#include "core/update/semantic_version.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace vorla {
namespace {

// Empty text is refused here and in is_identifier, which is how the empty part of "a..b" makes
// parsing fail.
bool is_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Digits without a leading zero (but "0" itself), within 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text.front() == '0'))
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The range error catches 18446744073709551616, one more than 64 bits can hold.
  if (error != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// Gives at least one part: "" yields one empty part and "a..b" yields a, an empty part and b. The
// parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos)
      return parts;
    text.remove_prefix(at + 1);
  }
}

// Numeric identifiers compare as numbers and come before alphanumeric ones, which compare
// in ASCII order.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = is_digits(a);
  const bool b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros the longer number is the larger, so 9 comes before 10, and equal
    // lengths compare digit by digit as text.
    if (a.size() != b.size())
      return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  SemanticVersion version;
  version.text_ = std::string(text);
  std::string_view rest = text;
  // The plus sign has to be cut first, since build metadata may hold dashes: in 1.0.0+a-b the dash
  // starts no pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    const auto build = split(rest.substr(plus + 1), '.');
    if (!std::ranges::all_of(build, is_identifier))
      return std::nullopt;
    rest = rest.substr(0, plus);
  }
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    for (std::string_view identifier : split(rest.substr(dash + 1), '.')) {
      // Refusing numeric identifiers such as 01 keeps the comparison by length in
      // compare_identifiers valid.
      if (!is_identifier(identifier) || (is_digits(identifier) && !parse_number(identifier)))
        return std::nullopt;
      version.pre_release_.emplace_back(identifier);
    }
    rest = rest.substr(0, dash);
  }
  const auto core = split(rest, '.');
  if (core.size() != 3)
    return std::nullopt;
  const auto major = parse_number(core[0]);
  const auto minor = parse_number(core[1]);
  const auto patch = parse_number(core[2]);
  if (!major || !minor || !patch)
    return std::nullopt;
  version.major_ = *major;
  version.minor_ = *minor;
  version.patch_ = *patch;
  return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto order =
          std::tie(major_, minor_, patch_) <=> std::tie(other.major_, other.minor_, other.patch_);
      order != 0)
    return order;
  // A release ranks above its own pre-releases.
  if (pre_release_.empty() != other.pre_release_.empty())
    return pre_release_.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const std::size_t shared = std::min(pre_release_.size(), other.pre_release_.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (auto order = compare_identifiers(pre_release_[i], other.pre_release_[i]); order != 0)
      return order;
  }
  // With all shared identifiers equal, the longer list ranks higher, so alpha comes before
  // alpha.1; two releases both have empty lists and compare equal.
  return pre_release_.size() <=> other.pre_release_.size();
}

}  // namespace vorla
