/*
 * Checks generated UUIDs against a pattern and for repeats, then parses accepted and rejected
 * spellings. Accepted ones are formatted again and must all give the same canonical text, which
 * exercises both directions at once.
 */
#include "core/util/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace vorla {
namespace {

TEST(UuidTest, RandomUuidsAreVersionFourRfc4122AndDistinct) {
  // The literal 4 that opens the third group is the version, and [89ab] opening the fourth is the
  // variant.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = format_uuid(random_uuid());
    ASSERT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
  }
  // The set drops duplicates, so a single repeat would leave fewer than 1000.
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(UuidTest, ParsesTheUsualFormsAndWritesTheHyphenatedOne) {
  const std::string canonical = "0f8e2c1a-9b3d-4e5f-8a7b-6c5d4e3f2a1b";
  for (std::string_view text : {
           "0f8e2c1a-9b3d-4e5f-8a7b-6c5d4e3f2a1b",
           "0F8E2C1A-9B3D-4E5F-8A7B-6C5D4E3F2A1B",
           "0f8e2c1a9b3d4e5f8a7b6c5d4e3f2a1b",
           "{0f8e2c1a-9b3d-4e5f-8a7b-6c5d4e3f2a1b}",
           "urn:uuid:0f8e2c1a-9b3d-4e5f-8a7b-6c5d4e3f2a1b",
       }) {
    const auto uuid = parse_uuid(text);
    ASSERT_TRUE(uuid) << text;
    EXPECT_EQ(format_uuid(*uuid), canonical);
  }
  // Wrong lengths, a wrong separator, a digit outside a-f, a hyphen one place late in a text of
  // the right length, and a brace that is never closed.
  for (std::string_view text : {
           "",
           "0f8e2c1a-9b3d-4e5f-8a7b-6c5d4e3f2a1",
           "0f8e2c1a-9b3d-4e5f-8a7b-6c5d4e3f2a1bb",
           "0f8e2c1a_9b3d-4e5f-8a7b-6c5d4e3f2a1b",
           "0f8e2c1a-9b3d-4e5f-8a7b-6c5d4e3f2a1g",
           "0f8e2c1a9-b3d-4e5f-8a7b-6c5d4e3f2a1b",
           "{0f8e2c1a-9b3d-4e5f-8a7b-6c5d4e3f2a1b",
       }) {
    EXPECT_FALSE(parse_uuid(text)) << text;
  }
}

}  // namespace
}  // namespace vorla
