/*
 * Checks which manifests the parser takes and what it says of those it refuses. The platform is
 * passed in by name, so the parsing tests do not depend on the build, unlike the first test. The
 * refusals run from two tables of manifests: one compares the start of the first cause, the other
 * the whole list of causes.
 */
#include "core/update/update_manifest.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

// The name is fixed by the compiler's macros, so this holds only for a build for Linux on x86_64.
// An empty result fails the comparison too.
TEST(UpdateManifestTest, ThisBuildsPlatformName) {
  EXPECT_EQ(update_platform(), "linux-x86_64");
}

TEST(UpdateManifestTest, ReadsThePlatformsEntryOrTheTopLevelOne) {
  const auto with_platforms = parse_update_manifest(R"({
    "version": "1.4.0-rc.1",
    "notes": "Raskere diktering",
    "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {
      "darwin-aarch64": {"url": "https://example.com/mac.tar.gz", "signature": "mac"},
      "linux-x86_64": {"url": "https://example.com/vorla.tar.gz", "signature": "c2ln"}
    }
  })",
                                                    "linux-x86_64");
  // The darwin entry has another address and signature, so a parser that took the wrong entry
  // would fail below.
  ASSERT_TRUE(with_platforms) << with_platforms.error().error.display();
  EXPECT_EQ(with_platforms->version.text(), "1.4.0-rc.1");
  EXPECT_EQ(with_platforms->notes, "Raskere diktering");
  EXPECT_EQ(with_platforms->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(with_platforms->url, "https://example.com/vorla.tar.gz");
  EXPECT_EQ(with_platforms->signature, "c2ln");

  // The top-level object serves as the entry here. Missing notes become an empty text, while a
  // missing date stays empty as an optional.
  const auto top_level = parse_update_manifest(
      R"({"version": "2.0.0", "url": "https://example.com/p.tar.gz", "signature": "s"})",
      "linux-x86_64");
  ASSERT_TRUE(top_level) << top_level.error().error.display();
  EXPECT_EQ(top_level->notes, "");
  EXPECT_EQ(top_level->pub_date, std::nullopt);
  EXPECT_EQ(top_level->url, "https://example.com/p.tar.gz");
}

TEST(UpdateManifestTest, EveryFaultIsOfTheConfigurationKind) {
  struct Case {
    std::string text;
    std::string cause;
  };
  // A version of 2 gives the same cause as a missing one, because a member that is not a text
  // reads as absent. Each manifest must pass the checks before the one it is meant for, since only
  // the first fault is reported.
  const Case cases[] = {
      {"{\"version\": \"1.0.0\",", "not JSON"},
      {"[]", "not a JSON object"},
      {R"({"url": "https://e.com/p", "signature": "s"})", "no \"version\""},
      {R"({"version": 2, "url": "https://e.com/p", "signature": "s"})", "no \"version\""},
      {R"({"version": "1.0", "url": "https://e.com/p", "signature": "s"})",
       "\"1.0\" is not a version number"},
      {R"({"version": "1.0.0", "notes": 5, "url": "https://e.com/p", "signature": "s"})",
       "\"notes\" is not a text"},
      {R"({"version": "1.0.0", "platforms": {"darwin-aarch64": {"url": "https://e.com/p",
          "signature": "s"}}})",
       "no package for linux-x86_64"},
      {R"({"version": "1.0.0", "platforms": []})", "\"platforms\" is not an object"},
      {R"({"version": "1.0.0", "platforms": {"linux-x86_64": "https://e.com/p"}})",
       "the entry for linux-x86_64 is not an object"},
      {R"({"version": "1.0.0", "url": "https://e.com/p"})",
       "no \"url\" and \"signature\" for linux-x86_64"},
      {R"({"version": "1.0.0", "url": "not a url", "signature": "s"})",
       "\"not a url\" is not a URL"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_update_manifest(c.text, "linux-x86_64");
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().kind, UpdateError::Kind::Configuration) << c.text;
    EXPECT_EQ(parsed.error().error.message(), "unusable update manifest") << c.text;
    // Stops the test before `front()`, which is undefined on an empty list.
    ASSERT_FALSE(parsed.error().error.causes().empty());
    EXPECT_TRUE(parsed.error().error.causes().front().starts_with(c.cause))
        << c.text << " gave " << parsed.error().error.display();
  }
}

TEST(UpdateManifestTest, EchoesTextsOfTheManifestCutAndEscaped) {
  struct Case {
    std::string text;
    std::string cause;
  };
  const Case cases[] = {
      {R"({"version": ")" + std::string(900'000, '9') + R"(", "url": "https://e.com/p",
          "signature": "s"})",
       "\"" + std::string(40, '9') + "…\" is not a version number"},
      {R"({"version": "1.0\n2026 WARN forged", "url": "https://e.com/p", "signature": "s"})",
       "\"1.0\\u000a2026 WARN forged\" is not a version number"},
      {R"({"version": "1.0.0", "url": "not\u0000a url", "signature": "s"})",
       "\"not\\u0000a url\" is not a URL"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_update_manifest(c.text, "linux-x86_64");
    ASSERT_FALSE(parsed) << c.cause;
    EXPECT_EQ(parsed.error().error.causes(), std::vector<std::string>{c.cause});
  }
}

}  // namespace
}  // namespace vorla
