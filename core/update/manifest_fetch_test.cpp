/*
 * Fetches manifests from a local https server whose certificate comes from a test authority, named
 * to the code under test through VORLA_CA_BUNDLE. One test covers the direct and the redirected
 * fetch; the other goes through failures and checks both the kind of each and how its message
 * begins.
 */
#include "core/update/manifest_fetch.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/tools/commands.h"
#include "tests/tools/file_server.h"
#include "tests/tools/test_files.h"

namespace vorla {
namespace {

using Kind = UpdateError::Kind;

class ManifestFetchTest : public ::testing::Test {
 protected:
  // no_proxy keeps a proxy set in the environment from taking the requests to 127.0.0.1. The
  // certificates must exist before the server starts, as it is given one of them.
  void SetUp() override {
    ::setenv("no_proxy", "127.0.0.1", 1);
    const auto tls = test::make_test_certificates(certificates_.path());
    ::setenv("VORLA_CA_BUNDLE", tls.authority.c_str(), 1);
    test::write_file(served_ / "latest.json", R"({"version": "1.2.3"})");
    // One byte over the 1 MiB limit, the smallest size that must be refused.
    test::write_file(served_ / "huge.json", std::string((1 << 20) + 1, ' '));
    server_ = test::FileServer::start(served_.path(), tls.server);
  }
  // The environment belongs to the whole process, so later tests would otherwise inherit this
  // fixture's authority.
  void TearDown() override { ::unsetenv("VORLA_CA_BUNDLE"); }

  test::TempFolder certificates_;
  test::TempFolder served_;
  // Declared last and so destroyed first, before the folder it serves from.
  std::unique_ptr<test::FileServer> server_;
};

TEST_F(ManifestFetchTest, FetchesOverHttpsWithTheExtraAuthority) {
  EXPECT_EQ(fetch_update_manifest(server_->url() + "/latest.json"), R"({"version": "1.2.3"})");
  EXPECT_EQ(fetch_update_manifest(server_->url() + "/redirect/latest.json"),
            R"({"version": "1.2.3"})");
}

TEST_F(ManifestFetchTest, SaysWhoseFaultAFailureIs) {
  // Same host and port with only the scheme changed, so the refusal can be put down to the scheme.
  const auto http_url = "http://" + server_->url().substr(std::string("https://").size());
  struct Case {
    std::string endpoint;
    Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {"", Kind::Configuration, "no update endpoint is configured"},
      {http_url + "/latest.json", Kind::Configuration, "the update endpoint is not a secure"},
      {server_->url() + "/missing.json", Kind::Configuration,
       "Kunne ikke hente opplysningene om oppdateringer: Serveren svarte 404 for latest.json"},
      {server_->url() + "/status/500/latest.json", Kind::Configuration,
       "Kunne ikke hente opplysningene om oppdateringer: Serveren svarte 500 for latest.json"},
      {server_->url() + "/location/ftp://127.0.0.1/latest.json", Kind::Configuration,
       "Kunne ikke hente opplysningene om oppdateringer: Laster ikke ned over «ftp»"},
      {server_->url() + "/huge.json", Kind::Other,
       "Kunne ikke hente opplysningene om oppdateringer: latest.json er større enn en slik fil kan "
       "være, "
       "og ble ikke lastet ned"},
      {"https://127.0.0.1:1/latest.json", Kind::Other,
       "Kunne ikke hente opplysningene om oppdateringer"},
  };
  for (const auto& c : cases) {
    const auto fetched = fetch_update_manifest(c.endpoint);
    ASSERT_FALSE(fetched) << c.endpoint;
    EXPECT_EQ(fetched.error().kind, c.kind) << c.endpoint;
    // Only the beginning is compared, because what follows can vary; for the refused connection
    // just the leading sentence is given.
    EXPECT_TRUE(fetched.error().error.display().starts_with(c.text))
        << c.endpoint << " gave " << fetched.error().error.display();
  }
}

}  // namespace
}  // namespace vorla
