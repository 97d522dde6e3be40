/*
 * Tests the strict parser's three outcomes: text that is read, text that is refused as a whole,
 * and well-formed text of which one part is replaced by a discarded value. The inputs gather
 * around the limits where one outcome turns into another, such as 64-bit integers, the range of a
 * double and MAX_JSON_DEPTH. Some are a million brackets long, to show that nesting cannot exhaust
 * the stack.
 */
#include "core/util/json_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace vorla {
namespace {

using nlohmann::ordered_json;

// Looks through the whole tree, as the discarded value may be the value itself or lie deep inside
// it. The recursion stays shallow because the parser builds no container beyond MAX_JSON_DEPTH.
bool holds_discarded(const ordered_json& value) {
  if (value.is_discarded())
    return true;
  if (!value.is_structured())
    return false;
  for (const auto& element : value)
    if (holds_discarded(element))
      return true;
  return false;
}

TEST(JsonParserTest, ReadsJsonWithWhiteSpaceAround) {
  struct Case {
    std::string text;
    ordered_json expected;
  };
  // 18446744073709551615 is the largest unsigned 64-bit integer and stays exact; one more becomes
  // a double. 1e-400 underflows to 0.0, which is finite and so accepted. The outermost bracket has
  // depth 0, so exactly MAX_JSON_DEPTH of them are still built.
  const Case cases[] = {
      {"{}", ordered_json::object()},
      {" \t\r\n{\"b\": [1, {\"a\": 2}], \"a\": {\"a\": 3}}\n\n",
       ordered_json{{"b", {1, {{"a", 2}}}}, {"a", {{"a", 3}}}}},
      {"[true, false, null, \"\"]", ordered_json{true, false, nullptr, ""}},
      {"\"Tromsø\"", "Tromsø"},
      {R"("\"\\\/\b\f\n\r\t\u00e6\ud83d\ude00")", "\"\\/\b\f\n\r\tæ😀"},
      {"[0, -0, 17, -17, 18446744073709551615, -9223372036854775808]",
       ordered_json{0u, 0, 17u, -17, 18446744073709551615ull, INT64_MIN}},
      {std::string(MAX_JSON_DEPTH, '[') + std::string(MAX_JSON_DEPTH, ']'),
       ordered_json::parse(std::string(MAX_JSON_DEPTH, '[') + std::string(MAX_JSON_DEPTH, ']'))},
      {"[0.5, -1.5e3, 1E-2, 18446744073709551616, 1e-400]",
       ordered_json{0.5, -1500.0, 0.01, 18446744073709551616.0, 0.0}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_json_strictly(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().display();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

// Equality in the JSON library compares numbers of different kinds by value, so the kind is
// checked separately here. A number without a sign is read as unsigned, and 3.0 stays a float
// although it is whole.
TEST(JsonParserTest, KeepsIntegersAndTheOrderOfMembers) {
  const auto parsed = parse_json_strictly(R"({"z": 1, "a": -2, "m": 3.0})");
  ASSERT_TRUE(parsed);
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed->items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
  EXPECT_TRUE((*parsed)["z"].is_number_unsigned());
  EXPECT_TRUE((*parsed)["a"].is_number_integer());
  EXPECT_TRUE((*parsed)["m"].is_number_float());
}

TEST(JsonParserTest, RefusesWhatIsNotStrictlyOneWellFormedValue) {
  struct Case {
    std::string text;
    std::string_view why;
  };
  // Texts with a NUL give their length, since a plain literal would be cut there. The deep cases
  // place the error past MAX_JSON_DEPTH, where containers are checked by a loop and not built; in
  // the first of them the brackets balance, so the comma is the only error.
  const Case cases[] = {
      {"", "nothing at all"},
      {"  \n", "white space only"},
      {"\xEF\xBB\xBF{}", "byte order mark"},
      {"{} {}", "trailing value"},
      {"{}x", "trailing garbage"},
      {"{\"a\": 1", "truncated"},
      {"[1, [2, [3]]", "truncated, nested"},
      {"{\"a\" 1}", "no colon"},
      {"{a: 1}", "unquoted key"},
      {"{\"a\": NaN}", "NaN"},
      {"[Infinity]", "Infinity"},
      {"[-Infinity]", "-Infinity"},
      {"[01]", "leading zero"},
      {"[1.]", "no digit after the point"},
      {"[.5]", "no digit before the point"},
      {"[1e]", "no exponent digits"},
      {"[+1]", "plus sign"},
      {"[tru]", "cut word"},
      {"[\"\xff\"]", "ill-formed UTF-8"},
      {"[\"\xc3\"]", "cut UTF-8 sequence"},
      {"[\"\xed\xa0\x80\"]", "encoded surrogate"},
      {"[\"\\u12\"]", "short escape"},
      {"[\"\\x41\"]", "unknown escape"},
      {"[\"a\tb\"]", "raw control character"},
      {"{'a': 1}", "single quotes"},
      {"[1,]", "trailing comma"},
      {"// note\n{}", "comment"},
      {std::string("{}\0", 3), "NUL after the value"},
      {std::string("{}\0garbage", 10), "garbage after a NUL"},
      {std::string("[\"a\0b\"]", 7), "NUL inside a string"},
      // Deeper than the limit is still checked.
      {std::string(MAX_JSON_DEPTH + 5, '[') + "1,]" + std::string(MAX_JSON_DEPTH + 4, ']'),
       "trailing comma, deep"},
      {std::string(MAX_JSON_DEPTH + 5, '[') + std::string(MAX_JSON_DEPTH + 4, ']'),
       "unclosed, deep"},
      {std::string(MAX_JSON_DEPTH + 1, '[') + "{\"a\" 1}" + std::string(MAX_JSON_DEPTH + 1, ']'),
       "no colon, deep"},
      {std::string(1'000'000, '['), "a million open brackets"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_json_strictly(c.text);
    EXPECT_FALSE(parsed.has_value()) << c.why;
    if (!parsed) {
      // The outer message is the same for each refusal; the particular reason is in the Error
      // handed to fail beside it.
      EXPECT_EQ(parsed.error().message(), "not JSON") << c.why;
    }
  }
}

// Well-formed text that no reader could use becomes a discarded value in its place, so
// that whoever skips the member skips it and whoever reads it refuses it.
TEST(JsonParserTest, WhatNoReaderCouldUseIsDiscardedInPlace) {
  struct Case {
    std::string member;
    std::string_view why;
  };
  // As the value of "x" the first bracket has depth 1, so the last one reaches the limit and is
  // skipped. Its content takes the skipping loop through keys, a comma and an empty container.
  const std::string deep = std::string(MAX_JSON_DEPTH, '[') + "{\"k\": [1, {}], \"l\": \"\"}" +
                           std::string(MAX_JSON_DEPTH, ']');
  const Case cases[] = {
      {"[1e400]", "number beyond a double"},
      {"-1e400", "negative number beyond a double"},
      {"\"a\\ud800\"", "lone high surrogate"},
      {"\"\\udc00b\"", "lone low surrogate"},
      {"\"\\ud800\\u0041\"", "high surrogate before another character"},
      {"{\"b\": true, \"b\": false}", "duplicate key"},
      {"{\"b\": 1, \"\\u0062\": 1}", "duplicate key, escaped"},
      {deep, "nested too deep"},
      {std::string(1'000'000, '[') + std::string(1'000'000, ']'), "a million levels"},
  };
  for (const auto& c : cases) {
    // The members on either side show that the parser consumed exactly the unusable value and went
    // on at the right place.
    const auto parsed =
        parse_json_strictly("{\"before\": 1, \"x\": " + c.member + ", \"after\": 2}");
    ASSERT_TRUE(parsed) << c.why << ": " << parsed.error().display();
    EXPECT_EQ((*parsed)["before"], 1) << c.why;
    EXPECT_EQ((*parsed)["after"], 2) << c.why;
    // The discarded value is often inside "x": [1e400] is still an array, and an object with a
    // duplicate key is still an object.
    EXPECT_TRUE(holds_discarded((*parsed)["x"])) << c.why;
  }
}

// The third "a" finds the member already discarded and must not bring a value back. The size shows
// that repeats add no members.
TEST(JsonParserTest, AKeyGivenTwiceSpoilsOnlyItsOwnMember) {
  const auto parsed = parse_json_strictly(R"({"a": 1, "b": 2, "a": 3, "a": 4})");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_TRUE((*parsed)["a"].is_discarded());
  EXPECT_EQ((*parsed)["b"], 2);

  // The lone half is read as U+FFFD, so the member is found under that key, but its value is
  // discarded although `true` is fine by itself.
  const auto key_with_lone_half = parse_json_strictly(R"({"\udfff": true})");
  ASSERT_TRUE(key_with_lone_half);
  EXPECT_TRUE((*key_with_lone_half)["\uFFFD"].is_discarded());
}

}  // namespace
}  // namespace vorla
