/*
 * Checks the number formatter in two ways: fixed values against literal text, and random doubles
 * by reading the text back and comparing its length with the JSON library's.
 */
#include "core/util/json_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

namespace vorla {
namespace {

TEST(JsonNumberTest, ShortestTextWithPointKeptOnWholeNumbers) {
  struct Case {
    double value;
    std::string_view text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {3.0, "3.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {1e16, "1e16"},
      {1.5e17, "1.5e17"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      // Seventeen significant digits from a Grisu-style printer; sixteen suffice.
      {3.1322315702267408e16, "3.132231570226741e16"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_json_double(c.value), c.text) << c.text;
  }
}

TEST(JsonNumberTest, ReadsBackExactlyAndIsNeverLongerThanTheJsonLibrarysText) {
  std::mt19937_64 bits(20261215);
  int shorter_than_library = 0;
  for (int i = 0; i < 100'000; ++i) {
    const std::uint64_t pattern = bits();
    double value;
    // Random bits taken as a double reach the whole range of exponents and both signs.
    std::memcpy(&value, &pattern, sizeof value);
    if (!std::isfinite(value))
      continue;
    const std::string text = format_json_double(value);
    const double back = std::strtod(text.c_str(), nullptr);
    // Compares bytes, since == would take -0.0 and 0.0 for the same value.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;

    const std::string library = nlohmann::json(value).dump();
    ASSERT_EQ(std::strtod(library.c_str(), nullptr), value);
    // Counts digits apart from layout: the exponent, sign, point and outer zeros are dropped, so
    // "0.0015" and "1.5e-3" both count 2.
    auto significant_digits = [](const std::string& number) {
      std::string digits;
      for (char c : number.substr(0, number.find('e'))) {
        if (c >= '0' && c <= '9')
          digits += c;
      }
      digits.erase(0, digits.find_first_not_of('0'));
      digits.erase(digits.find_last_not_of('0') + 1);
      return digits.size();
    };
    ASSERT_LE(significant_digits(text), significant_digits(library)) << text << " " << library;
    if (significant_digits(text) < significant_digits(library))
      ++shorter_than_library;
  }
  // Shows that the comparison above is not idle: the library must have used more digits at least
  // once.
  EXPECT_GT(shorter_than_library, 0) << "the library prints the shortest form after all";
}

}  // namespace
}  // namespace vorla
