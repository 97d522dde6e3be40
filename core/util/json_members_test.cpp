/*
 * Runs a small struct, Sample, through the table-driven record code. One shared table pairs each
 * key with the way its field is written and read, and the tests send values through write_record,
 * read_record or both. Text goes through the strict parser first, so a failed Result here is about
 * the record and not about the syntax. Error messages are compared in full, so their wording is
 * fixed by these tests too.
 */
#include "core/util/json_members.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/json_parser.h"

namespace vorla::json_fields {
namespace {

enum class Shape { Circle, Square };

std::string_view shape_id(Shape shape) {
  return shape == Shape::Circle ? "circle" : "square";
}

// An id outside the two gives no value, which is how "oval" comes to be refused as an invalid
// "shape".
std::optional<Shape> parse_shape(std::string_view id) {
  if (id == "circle")
    return Shape::Circle;
  if (id == "square")
    return Shape::Square;
  return std::nullopt;
}

Json tags_to_json(const std::vector<std::string>& tags) {
  return Json(tags);
}

// Collects into a local vector and moves it over only at the end, so a bad element such as the 1
// in ["a", 1] leaves `tags` as it was.
bool read_tags(const Json& json, std::vector<std::string>& tags) {
  if (!json.is_array())
    return false;
  std::vector<std::string> taken;
  for (const Json& tag : json) {
    // emplace_back returns a reference to the new empty string, which read then fills in place.
    if (!read(tag, taken.emplace_back()))
      return false;
  }
  tags = std::move(taken);
  return true;
}

struct Sample {
  std::string name;
  Shape shape = Shape::Circle;
  std::optional<std::string> note;
  std::uint64_t count = 0;
  std::vector<std::string> tags;

  bool operator==(const Sample&) const = default;
};

// Built on the first call and shared afterwards. The order of the rows matters: it is the order of
// the keys in the output, and it decides which missing key is reported first.
const Members<Sample>& sample_members() {
  static const Members<Sample> members = {
      {"name", field(&Sample::name), Presence::Required},
      {"shape", text_field(&Sample::shape, shape_id, parse_shape)},
      {"note", field(&Sample::note)},
      {"count", field(&Sample::count), Presence::Required},
      {"tags", field(&Sample::tags, tags_to_json, read_tags)},
  };
  return members;
}

// A failed EXPECT_TRUE does not end the test, so a default Json stands in for text that did not
// parse.
Json parse(std::string_view text) {
  auto json = parse_json_strictly(text);
  EXPECT_TRUE(json) << text;
  return json.value_or(Json());
}

Result<Sample> read_sample(std::string_view text) {
  return read_record(parse(text), "a sample", sample_members());
}

TEST(JsonMembersTest, WritesEveryKeyInTableOrder) {
  const Sample sample{
      .name = "Ålesund", .shape = Shape::Square, .note = std::nullopt, .count = 7, .tags = {"a"}};
  EXPECT_EQ(write_record(sample, sample_members()).dump(),
            R"({"name":"Ålesund","shape":"square","note":null,"count":7,"tags":["a"]})");
}

TEST(JsonMembersTest, ReadsBackWhatItWrote) {
  const Sample sample{
      .name = "x", .shape = Shape::Square, .note = "n", .count = 3, .tags = {"b", "c"}};
  EXPECT_EQ(read_record(write_record(sample, sample_members()), "a sample", sample_members()),
            sample);
}

// "shape" and "tags" are left out, so they keep the defaults of Sample: Circle and an empty list.
TEST(JsonMembersTest, KeysOutOfOrderOrLeftOutAreRead) {
  const auto sample = read_sample(R"({"count": 2, "note": "n", "name": "x"})");
  ASSERT_TRUE(sample) << sample.error().message();
  EXPECT_EQ(*sample,
            (Sample{.name = "x", .shape = Shape::Circle, .note = "n", .count = 2, .tags = {}}));
}

TEST(JsonMembersTest, UnknownKeysAreSkipped) {
  const auto sample = read_sample(R"({"name": "x", "colour": [1, 2], "count": 1})");
  ASSERT_TRUE(sample) << sample.error().message();
  EXPECT_EQ(
      *sample,
      (Sample{.name = "x", .shape = Shape::Circle, .note = std::nullopt, .count = 1, .tags = {}}));
}

// Each object case holds "name" and "count", so the refused value is the only possible cause of
// the error. The last case is well-formed JSON of the wrong kind.
TEST(JsonMembersTest, RefusedValueFailsNamingItsKey) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"name": "x", "count": "1"})", "a sample has an invalid \"count\""},
      {R"({"name": "x", "count": 1, "shape": "oval"})", "a sample has an invalid \"shape\""},
      {R"({"name": "x", "count": 1, "note": 5})", "a sample has an invalid \"note\""},
      {R"({"name": "x", "count": 1, "tags": ["a", 1]})", "a sample has an invalid \"tags\""},
      {R"(["name", "x"])", "a sample is not a JSON object"},
  };
  for (const auto& c : cases) {
    const auto sample = read_sample(c.text);
    ASSERT_FALSE(sample) << c.text;
    EXPECT_EQ(sample.error().message(), c.message) << c.text;
  }
}

TEST(JsonMembersTest, MissingRequiredKeyFails) {
  const auto no_count = read_sample(R"({"name": "x"})");
  ASSERT_FALSE(no_count);
  EXPECT_EQ(no_count.error().message(), "a sample has no \"count\"");

  // Both required keys are missing here; "name" is reported because its row comes first.
  const auto nothing = read_sample("{}");
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().message(), "a sample has no \"name\"");
}

}  // namespace
}  // namespace vorla::json_fields
