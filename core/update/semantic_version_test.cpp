/*
 * Checks parsing against lists of valid and invalid texts, and ordering against one ascending list
 * whose neighbours are compared in both directions. Equality is tested separately for versions
 * that differ only in build metadata.
 */
#include "core/update/semantic_version.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(SemanticVersionTest, ReadsOnlyValidVersionNumbers) {
  // The last entry holds the largest 64-bit number; the same text with one added is in the invalid
  // list below.
  for (const char* valid : {"0.0.0", "1.2.3", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1",
                            "1.0.0-0.3.7", "1.0.0-x-y-z.--", "1.0.0+20130313144700",
                            "1.0.0-beta+exp.sha.5114f85", "18446744073709551615.0.0"}) {
    ASSERT_TRUE(SemanticVersion::parse(valid)) << valid;
    EXPECT_EQ(SemanticVersion::parse(valid)->text(), valid);
  }
  // A leading dash, as in "-1.2.3", leaves nothing before the pre-release, so the three numbers
  // are missing.
  for (const char* invalid : {"",
                              "1",
                              "1.2",
                              "1.2.3.4",
                              "01.2.3",
                              "1.02.3",
                              "1.2.03",
                              "v1.2.3",
                              " 1.2.3",
                              "1.2.3 ",
                              "1.2.3-",
                              "1.2.3-01",
                              "1.2.3-a..b",
                              "1.2.3+",
                              "1.2.3+a..b",
                              "1.2.3-a_b",
                              "-1.2.3",
                              "1.2.x",
                              "18446744073709551616.0.0",
                              "1.2.3-ø"}) {
    EXPECT_FALSE(SemanticVersion::parse(invalid)) << invalid;
  }
}

// Pairs such as beta.2 and beta.11, or 2.0.0-9 and 2.0.0-10, would come out reversed if numeric
// identifiers were compared as text.
TEST(SemanticVersionTest, OrdersByPrecedence) {
  // Each ranks below the next, as the Semantic Versioning rules give it.
  const char* ascending[] = {
      "0.9.99",     "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",      "1.0.1",        "1.2.0",         "1.10.0",
      "2.0.0-0",    "2.0.0-9",      "2.0.0-10",      "2.0.0-a",
      "2.0.0",      "10.0.0",
  };
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    // Dereferenced unchecked, so entries of the list must be valid versions.
    const auto lower = *SemanticVersion::parse(ascending[i]);
    const auto higher = *SemanticVersion::parse(ascending[i + 1]);
    EXPECT_LT(lower, higher) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(higher, lower) << ascending[i + 1] << " > " << ascending[i];
  }
  EXPECT_EQ(*SemanticVersion::parse("1.0.0+a"), *SemanticVersion::parse("1.0.0+b"))
      << "build metadata does not count";
  EXPECT_EQ(*SemanticVersion::parse("1.0.0-rc.1+a"), *SemanticVersion::parse("1.0.0-rc.1"));
}

}  // namespace
}  // namespace vorla
