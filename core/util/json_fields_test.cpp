/*
 * Checks that the JSON readers take a value only in its own type and range, and that read_members
 * names the key it refuses. Inputs are written as JSON text and go through the strict parser
 * first, so the tests cover how the parser classifies numbers as well.
 */
#include "core/util/json_fields.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/util/json_parser.h"

namespace vorla::json_fields {
namespace {

Json parse(std::string_view text) {
  auto json = parse_json_strictly(text);
  EXPECT_TRUE(json) << text;
  // EXPECT_TRUE does not stop the test, so a text that fails to parse goes on as a JSON null.
  return json.value_or(Json());
}

TEST(JsonFieldsTest, UnsignedIntegersMustFitExactly) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
  };
  // 18446744073709551615 is the largest 64-bit value, and one more is refused. 1.0 and 1e2 are
  // whole numbers, but their notation makes them floating-point.
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
      {"42", 42},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"1.0", std::nullopt},
      {"1e2", std::nullopt},
      {"\"7\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    // The 99 shows whether a refused read left the output alone, as none of the accepted values is
    // 99.
    std::uint64_t out = 99;
    EXPECT_EQ(read(parse(c.text), out), c.value.has_value()) << c.text;
    EXPECT_EQ(out, c.value.value_or(99)) << c.text;
  }
}

TEST(JsonFieldsTest, OtherTypesAreTakenOnlyAsThemselves) {
  double seconds = 0;
  EXPECT_TRUE(read(parse("4"), seconds));
  EXPECT_EQ(seconds, 4.0);
  EXPECT_TRUE(read(parse("-1.25e-1"), seconds));
  EXPECT_EQ(seconds, -0.125);
  EXPECT_FALSE(read(parse("\"1.5\""), seconds));
  EXPECT_FALSE(read(parse("null"), seconds));

  bool flag = false;
  EXPECT_TRUE(read(parse("true"), flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(read(parse("1"), flag));
  EXPECT_FALSE(read(parse("\"false\""), flag));

  std::string text;
  EXPECT_TRUE(read(parse("\"Bodø\""), text));
  EXPECT_EQ(text, "Bodø");
  EXPECT_FALSE(read(parse("null"), text));

  // Starts with a text so that reading null is seen to clear it.
  std::optional<std::string> name = "before";
  EXPECT_TRUE(read(parse("null"), name));
  EXPECT_EQ(name, std::nullopt);
  EXPECT_TRUE(read(parse("\"Notes\""), name));
  EXPECT_EQ(name, "Notes");
  EXPECT_FALSE(read(parse("false"), name));
}

TEST(JsonFieldsTest, ReadMembersNamesTheRefusedKey) {
  auto only_numbers = [](std::string_view, const Json& value) { return value.is_number(); };
  EXPECT_TRUE(read_members(parse("{\"a\": 1, \"b\": 2}"), "record", only_numbers));

  // "a" passes and "b" is refused, so the message must name the second key and not the first.
  const auto refused = read_members(parse("{\"a\": 1, \"b\": \"x\"}"), "record", only_numbers);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "record has an invalid \"b\"");

  // An array fails before the callback sees its element, even though that element is a number.
  const auto not_object = read_members(parse("[1]"), "record", only_numbers);
  ASSERT_FALSE(not_object);
  EXPECT_EQ(not_object.error().message(), "record is not a JSON object");
}

}  // namespace
}  // namespace vorla::json_fields
