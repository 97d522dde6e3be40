/*
 * Compares both layouts with literal text, so a change in spacing, escaping, key order or number
 * format shows up as a failure.
 */
#include "core/util/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vorla {
namespace {

TEST(JsonTextTest, PrettyLayout) {
  using nlohmann::ordered_json;
  struct Case {
    ordered_json value;
    std::string_view text;
  };
  // Control character \x01 is escaped while \x7f, "/" and letters outside ASCII are written as
  // they are. The stray byte \xff becomes U+FFFD, and the largest unsigned 64-bit integer keeps
  // all its digits.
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
  // The keys are not in alphabetical order, so sorting them would fail the test. The integer 1
  // stays bare while the float 2.0 keeps its ".0", and the space inside "a b\n" survives because
  // only white space between tokens is left out.
  const ordered_json value{{"z", ordered_json::array({1, 2.0, 1e15, 0.1})},
                           {"a", ordered_json::object()},
                           {"text", "a b\n"},
                           {"list", ordered_json::array({ordered_json{{"k", nullptr}}})}};
  EXPECT_EQ(to_compact_json(value),
            R"({"z":[1,2.0,1000000000000000.0,0.1],"a":{},"text":"a b\n","list":[{"k":null}]})");
}

}  // namespace
}  // namespace vorla
