/*
 * Runs check_download_url over a table of allowed and refused URLs, then over text that is no URL.
 * A refused row holds the scheme that the InsecureUrl error must name, which tells a refusal by
 * rule from a failure to parse.
 */
#include "core/net/download_url.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(DownloadUrlTest, HttpsOrPlainHttpOnThisMachineOnly) {
  struct Case {
    std::string url;
    std::optional<std::string> refused_scheme;  // none: allowed
  };
  // 127.0.0.1.example.com is here because the host must be a loopback address as a whole, not just
  // begin like one.
  const Case cases[] = {
      {"https://huggingface.co/a/b.bin", std::nullopt},
      {"HTTPS://example.com/", std::nullopt},
      {"http://127.0.0.1:8080/a", std::nullopt},
      {"http://127.200.3.4/a", std::nullopt},
      {"http://localhost/a", std::nullopt},
      {"http://LocalHost:9/a", std::nullopt},
      {"http://[::1]:8080/a", std::nullopt},
      {"http://example.com/a", "http"},
      {"http://127.0.0.1.example.com/a", "http"},
      {"http://128.0.0.1/a", "http"},
      {"http://[::2]/a", "http"},
      {"ftp://127.0.0.1/a", "ftp"},
      {"file:///etc/passwd", "file"},
  };
  for (const auto& c : cases) {
    const auto checked = check_download_url(c.url);
    if (!c.refused_scheme) {
      EXPECT_TRUE(checked) << c.url << ": " << checked.error().display();
    } else {
      // ASSERT ends the test here, since the next check reads error(), which a success does not
      // have.
      ASSERT_FALSE(checked) << c.url;
      EXPECT_EQ(checked.error(), DownloadError(DownloadError::InsecureUrl{*c.refused_scheme}))
          << c.url;
    }
  }
  const auto unreadable = check_download_url("not a url");
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().is<DownloadError::Network>());
}

}  // namespace
}  // namespace vorla
