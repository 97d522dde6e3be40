/*
 * Checks with tables of URLs which addresses count as the app's own and which resources its pages
 * may load. A failing row prints its URL.
 */
#include "app/shell/app_origin.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(AppOrigin, AcceptsOnlyTheAppsOwnOrigin) {
  // The rejected rows each break a part of the rule: another host, an explicit port, user
  // information, a foreign scheme, or no valid URL at all.
  const std::pair<const char*, bool> cases[] = {
      {"vorla://app/index.html", true},
      {"vorla://app/", true},
      {"vorla://app/assets/x.js?v=1#top", true},
      {"vorla://other/index.html", false},
      {"vorla://app:8080/index.html", false},
      {"vorla://user@app/index.html", false},
      {"https://app/index.html", false},
      {"http://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"qrc:///qtwebchannel/qwebchannel.js", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(is_app_url(QUrl(url)), expected) << url;
  // Building and checking must agree, so a URL made by app_url() is itself accepted.
  EXPECT_EQ(app_url("index.html").toString(), "vorla://app/index.html");
  EXPECT_TRUE(is_app_url(app_url("index.html")));
}

TEST(AppOrigin, AllowsInlineDataAndOwnBlobsAsResources) {
  const std::pair<const char*, bool> cases[] = {
      {"vorla://app/placeholder.css", true},
      {"data:image/png;base64,AAAA", true},
      {"blob:vorla://app/0b7c2a3e-7f3b-4a8a-9c1e-1c2d3e4f5a6b", true},
      {"blob:https://example.com/0b7c2a3e", false},
      {"https://fonts.example.com/font.woff2", false},
      {"ws://127.0.0.1:9222/devtools", false},
      {"file:///tmp/x.js", false},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(is_allowed_resource(QUrl(url)), expected) << url;
}

}  // namespace
}  // namespace vorla
