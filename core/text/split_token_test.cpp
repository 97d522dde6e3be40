#include "core/text/split_token.h"

#include <gtest/gtest.h>

#include <string>

namespace vorla::text {
namespace {

TEST(SplitTokenTest, CutsAroundTheAlphanumericCore) {
  struct Case {
    std::string_view token, lead, core, trail;
  };
  const Case cases[] = {
      {"hei", "", "hei", ""},
      {"«E-post,»", "«", "E-post", ",»"},  // inner punctuation stays in the core
      {"(3)", "(", "3", ")"},
      {"½!", "", "½", "!"},  // numbers other than digits count
      {"...", "...", "", ""},
      {"—", "—", "", ""},
      {"", "", "", ""},
      {"😀hei😀", "😀", "hei", "😀"},
      {"«שלום»", "«", "שלום", "»"},
      {"e\u0301!", "", "e", "\u0301!"},  // a combining mark is not alphanumeric
      {"\xFF"
       "ab\xC3",
       "\xFF", "ab", "\xC3"},  // ill-formed bytes are neither
  };
  for (const auto& c : cases) {
    const TokenParts parts = split_token(c.token);
    EXPECT_EQ(parts.lead, c.lead) << c.token;
    EXPECT_EQ(parts.core, c.core) << c.token;
    EXPECT_EQ(parts.trail, c.trail) << c.token;
  }
}

TEST(SplitTokenTest, HandlesAVeryLongToken) {
  const std::string token = "«" + std::string(10'000, 'a') + "»";
  const TokenParts parts = split_token(token);
  EXPECT_EQ(parts.lead, "«");
  EXPECT_EQ(parts.core.size(), 10'000u);
  EXPECT_EQ(parts.trail, "»");
}

}  // namespace
}  // namespace vorla::text
