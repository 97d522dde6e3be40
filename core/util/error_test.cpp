#include "core/util/error.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(ErrorTest, DisplaysMessageThenEachCauseOutermostFirst) {
  const Error plain("Kunne ikke laste talemodellen");
  EXPECT_EQ(plain.display(), "Kunne ikke laste talemodellen");
  EXPECT_TRUE(plain.causes().empty());

  const Error chained("Nedlasting feilet", Error("tidsavbrudd", Error("connect to 127.0.0.1")));
  EXPECT_EQ(chained.message(), "Nedlasting feilet");
  EXPECT_EQ(chained.causes(), (std::vector<std::string>{"tidsavbrudd", "connect to 127.0.0.1"}));
  EXPECT_EQ(chained.display(), "Nedlasting feilet: tidsavbrudd: connect to 127.0.0.1");
}

Result<int> parse_positive(int value) {
  if (value <= 0)
    return fail("not positive", Error("got " + std::to_string(value)));
  return value;
}

TEST(ErrorTest, ResultCarriesValueOrError) {
  EXPECT_EQ(parse_positive(3).value(), 3);
  const auto failed = parse_positive(-1);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().display(), "not positive: got -1");
}

}  // namespace
}  // namespace vorla
