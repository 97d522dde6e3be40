#include "core/util/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vorla {
namespace {

std::string nested_arrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonTextTest, AcceptsJsonWithWhiteSpaceAround) {
  const std::string accepted[] = {
      "{}",
      " \t\r\n{\"a\": [1, {\"a\": 2}], \"b\": {\"a\": 3}}\n\n",
      "[{\"id\": 1}, {\"id\": 2}]",
      "\"Tromsø\"",
      "{\"a\": \"\\ud83d\\ude00\"}",
      nested_arrays(kMaxJsonDepth),
  };
  for (const auto& text : accepted) {
    EXPECT_TRUE(parse_json_strictly(text).has_value()) << text;
  }
}

TEST(JsonTextTest, RefusesWhatIsNotStrictlyOneJsonValue) {
  struct Case {
    std::string text;
    std::string_view why;
  };
  const Case cases[] = {
      {"", "nothing at all"},
      {"  \n", "white space only"},
      {"\xEF\xBB\xBF{}", "byte order mark"},
      {"{\"a\": 1, \"a\": 1}", "duplicate key"},
      {"[{\"x\": {\"b\": true, \"b\": false}}]", "duplicate key, nested"},
      {"{\"a\": 1, \"\\u0061\": 2}", "duplicate key, escaped"},
      {"{} {}", "trailing value"},
      {"{}x", "trailing garbage"},
      {"{\"a\": 1", "truncated"},
      {"{\"a\": NaN}", "NaN"},
      {"[Infinity]", "Infinity"},
      {"[-Infinity]", "-Infinity"},
      {"[1e400]", "number out of range"},
      {"[\"\xff\"]", "ill-formed UTF-8"},
      {"[\"\xc3\"]", "cut UTF-8 sequence"},
      {"[\"\xed\xa0\x80\"]", "encoded surrogate"},
      {"[\"\\ud800\"]", "lone surrogate escape"},
      {"[\"a\tb\"]", "raw control character"},
      {"{'a': 1}", "single quotes"},
      {"[1,]", "trailing comma"},
      {"// note\n{}", "comment"},
      {nested_arrays(kMaxJsonDepth + 1), "too deep"},
      {std::string("{}\0", 3), "NUL after the value"},
      {std::string("{}\0garbage", 10), "garbage after a NUL"},
      {std::string("[\"a\0b\"]", 7), "NUL inside a string"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_json_strictly(c.text);
    EXPECT_FALSE(parsed.has_value()) << c.why;
    if (!parsed) {
      EXPECT_EQ(parsed.error().message(), "not JSON") << c.why;
    }
  }
}

TEST(JsonTextTest, PrettyLayout) {
  using nlohmann::ordered_json;
  struct Case {
    ordered_json value;
    std::string_view text;
  };
  const Case cases[] = {
      {ordered_json::array(), "[]"},
      {ordered_json::object(), "{}"},
      {ordered_json{{"z", 1}, {"a", true}}, "{\n  \"z\": 1,\n  \"a\": true\n}"},
      {ordered_json{{"list", ordered_json::array()}, {"map", ordered_json::object()}},
       "{\n  \"list\": [],\n  \"map\": {}\n}"},
      {ordered_json::array({ordered_json{{"seconds", 3.0}, {"name", nullptr}}}),
       "[\n  {\n    \"seconds\": 3.0,\n    \"name\": null\n  }\n]"},
      {ordered_json{{"days", {{"2026-01-02", {{"words", 4}}}}}},
       "{\n  \"days\": {\n    \"2026-01-02\": {\n      \"words\": 4\n    }\n  }\n}"},
      {ordered_json("Blåbær «sitat» \"x\" \\ / \n\x01\x7f"),
       "\"Blåbær «sitat» \\\"x\\\" \\\\ / \\n\\u0001\x7f\""},
      {ordered_json{{"k\u00e9y\n", 0.5}}, "{\n  \"k\u00e9y\\n\": 0.5\n}"},
      {ordered_json("a\xff"), "\"a\uFFFD\""},
      {ordered_json(18446744073709551615ull), "18446744073709551615"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_pretty_json(c.value), c.text);
  }
}

TEST(JsonTextTest, CompactLayoutKeepsOrderAndOurNumbers) {
  using nlohmann::ordered_json;
  const ordered_json value{{"z", ordered_json::array({1, 2.0, 1e15, 0.1})},
                           {"a", ordered_json::object()},
                           {"text", "a b\n"},
                           {"list", ordered_json::array({ordered_json{{"k", nullptr}}})}};
  EXPECT_EQ(to_compact_json(value),
            R"({"z":[1,2.0,1000000000000000.0,0.1],"a":{},"text":"a b\n","list":[{"k":null}]})");
}

}  // namespace
}  // namespace vorla
