/*
 * Turns a floating-point value into JSON text in two steps: std::to_chars finds the shortest
 * digits, then the decimal point is placed by hand. One template serves both widths because the
 * shortest digits depend on the type: 0.1f gives "0.1", but widened to a double it would need many
 * more.
 */
#include "core/util/json_number.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vorla {

namespace {

template <typename Float>
std::string format_json_number(Float value) {
  // Has to come first: to_chars writes such values as words, without the exponent that is looked
  // for below.
  if (!std::isfinite(value))
    return "null";

  // std::to_chars gives the shortest digits that round-trip, as "-d.ddde+xx".
  char buffer[32];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));

  std::string out;
  if (scientific.front() == '-') {
    out += '-';
    scientific.remove_prefix(1);
  }
  const std::size_t e = scientific.find('e');
  std::string digits(1, scientific.front());
  // A single digit, as in "5e-324", has no point, so 'e' is at 1 and nothing follows.
  if (e > 1)
    digits.append(scientific.substr(2, e - 2));
  std::string_view exponent_text = scientific.substr(e + 1);
  // std::from_chars does not accept a leading plus sign.
  if (exponent_text.front() == '+')
    exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  // value = 0.<digits> × 10^point
  const int point = exponent + 1;
  const auto length = static_cast<int>(digits.size());
  // 123.456 has digits "123456" and point 3, giving "123" and "456" around the dot; 3.0 has one
  // digit and point 1, giving "3.0".
  if (point > 0 && point <= 16) {
    if (length <= point) {
      out += digits;
      out.append(static_cast<std::size_t>(point - length), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits, static_cast<std::size_t>(point));
    }
  } else if (point > -5 && point <= 0) {
    // 0.00001 has point -4, so four zeros come before the 1.
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits.front();
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

}  // namespace

std::string format_json_double(double value) {
  return format_json_number(value);
}

std::string format_json_float(float value) {
  return format_json_number(value);
}

}  // namespace vorla
