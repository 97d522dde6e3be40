/*
 * Runs update checks against a local server and watches what comes out: the returned state, the
 * lines on the recording tray, the shell's "update" events and the log. The failure cases give
 * each check a store with an endpoint of its own. The timer test moves a controlled clock by hand
 * and waits for the runner to sleep on it before each step, because the checks run on another
 * thread.
 */
#include "app/updater/update_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "app/updater/testing/update_fixture.h"
#include "core/util/testing/log_capture.h"

namespace vorla {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::UpdateFixture;

constexpr const char* kMisconfigured =
    "Oppdateringstjenesten er feil konfigurert. Dette skyldes ikke nettverket ditt.";
constexpr const char* kOffline = "Fant ikke oppdateringer. Sjekk at du er på nett og prøv igjen.";

class UpdateCheckTest : public UpdateFixture {};

TEST_F(UpdateCheckTest, ANewerVersionBecomesPendingAndIsNamedOnTheTray) {
  server.publish("1.2.0", new_program("1.2.0"));
  const auto checked = check_for_update(*updates, h.state.get());
  ASSERT_TRUE(checked) << checked.error().error.display();
  EXPECT_EQ(*checked, (UpdateState{"1.0.0", "1.2.0"}));
  EXPECT_THAT(tray->calls(), ElementsAre("update Oppdater til 1.2.0"));
  EXPECT_THAT(events("update"), ElementsAre(R"({"current":"1.0.0","available":"1.2.0"})"));

  // A later find that is newer than the running version replaces it; one that is not
  // leaves it in place.
  server.publish("1.3.0-rc.1", new_program("1.3.0-rc.1"));
  // 1.3.0-rc.1 ranks above the running 1.0.0 although it is a pre-release, because the core
  // numbers are compared first.
  EXPECT_EQ(check_for_update(*updates, h.state.get()), (UpdateState{"1.0.0", "1.3.0-rc.1"}));
  server.publish("1.0.0", new_program("1.0.0"));
  EXPECT_EQ(check_for_update(*updates, h.state.get()), (UpdateState{"1.0.0", "1.3.0-rc.1"}));
  // Three checks but two lines: the last one found nothing and so left the tray alone.
  EXPECT_THAT(tray->calls(),
              ElementsAre("update Oppdater til 1.2.0", "update Oppdater til 1.3.0-rc.1"));
  EXPECT_EQ(updates->pending()->url, server.server().url() + "/vorla-1.3.0-rc.1.tar.gz");
}

TEST_F(UpdateCheckTest, TheSameOrAnOlderVersionLeavesTheTrayAlone) {
  // None of these ranks above 1.0.0: a pre-release comes before its own release, and build
  // metadata does not count in the order.
  for (const std::string version : {"1.0.0", "0.9.9", "1.0.0-rc.1", "1.0.0+build.7"}) {
    server.publish(version, new_program(version));
    EXPECT_EQ(check_for_update(*updates, h.state.get()), (UpdateState{"1.0.0", std::nullopt}))
        << version;
  }
  EXPECT_THAT(tray->calls(), IsEmpty());
  EXPECT_THAT(events("update"), ElementsAre(R"({"current":"1.0.0","available":null})",
                                            R"({"current":"1.0.0","available":null})",
                                            R"({"current":"1.0.0","available":null})",
                                            R"({"current":"1.0.0","available":null})"));
}

TEST_F(UpdateCheckTest, FailuresAreTheConfigurationsOrTheNetworks) {
  const std::string https = server.server().url();
  // Swaps only the scheme, so this endpoint differs from the working one in nothing else.
  const std::string http = "http://" + https.substr(std::string("https://").size());
  struct Case {
    std::string name;
    std::string manifest;  // published before the check, unless empty
    std::string endpoint;
    const char* text;
  };
  // Shared by two manifests, so that one fails for its missing platform and the other for the
  // version "2.0", which lacks a patch number.
  const std::string package = R"({"url":")" + https + R"(/p.tar.gz","signature":"c2ln"})";
  // A host that answers with status 503 still counts as misconfigured; only the host that cannot
  // be reached is put down to the network.
  const Case cases[] = {
      {"no platform entry", R"({"version":"2.0.0","platforms":{"darwin-aarch64":)" + package + "}}",
       https + "/latest.json", kMisconfigured},
      {"invalid JSON", R"({"version":"2.0.0",)", https + "/latest.json", kMisconfigured},
      {"invalid version", R"({"version":"2.0","platforms":{"linux-x86_64":)" + package + "}}",
       https + "/latest.json", kMisconfigured},
      {"http endpoint", "", http + "/latest.json", kMisconfigured},
      {"no endpoint", "", "", kMisconfigured},
      {"missing manifest", "", https + "/nothing.json", kMisconfigured},
      {"unreachable host", "", "https://127.0.0.1:1/latest.json", kOffline},
      {"server error", "", https + "/status/503/latest.json", kMisconfigured},
  };
  for (const auto& c : cases) {
    // Cases without a manifest fail because of their endpoint, so whatever the server holds does
    // not matter.
    if (!c.manifest.empty())
      server.publish_manifest(c.manifest);
    auto misconfigured = make_updates(c.endpoint);
    const auto checked = check_for_update(*misconfigured, h.state.get());
    ASSERT_FALSE(checked) << c.name;
    const Refusal refusal = check_failure_refusal(checked.error());
    EXPECT_EQ(refusal.text, c.text) << c.name;
    // Compares pointers, not characters, which works because the offline case stores kOffline
    // itself.
    EXPECT_EQ(refusal.kind, c.text == kOffline ? RefusalKind::UpdateUnreachable
                                               : RefusalKind::UpdateMisconfigured)
        << c.name;
    EXPECT_FALSE(misconfigured->pending()) << c.name;
  }
  // A failed check returns before it reaches the tray or the windows.
  EXPECT_THAT(tray->calls(), IsEmpty());
  EXPECT_THAT(events("update"), IsEmpty());
}

TEST_F(UpdateCheckTest, ChecksTenSecondsAfterStartThenEverySixHours) {
  testing::LogCapture log;
  server.publish("1.2.0", new_program("1.2.0"));
  start_update_checks(updates, h.state);

  // The timer must be asleep before the clock moves, or its ten seconds would count from a later
  // time.
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  h.clock.advance(std::chrono::seconds(9));
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  EXPECT_THAT(server.server().requests(), IsEmpty());
  h.clock.advance(std::chrono::seconds(1));
  EXPECT_THAT(server.server().requests(1), ElementsAre("/latest.json"));

  // Armed again only once the check is done.
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  EXPECT_THAT(log.text(), HasSubstr("info  vorla_lib::updater: update available: 1.2.0"));
  // The interval is 21 600 seconds; one second less must leave the timer asleep.
  h.clock.advance(std::chrono::seconds(21'599));
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  EXPECT_EQ(server.server().requests().size(), 1u);

  // An empty object is valid JSON but no usable manifest, so the second check fails. The timer is
  // armed again all the same: a failure does not end the chain.
  server.publish_manifest("{}");
  h.clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(server.server().requests(2).size(), 2u);
  ASSERT_TRUE(h.clock.wait_for_sleepers(1));
  EXPECT_THAT(log.text(), HasSubstr("warning vorla_lib::updater: update check failed, release "
                                    "pipeline may be broken: unusable update manifest"));

  // Without the store the checks end. The check that armed the last timer lets go of the
  // store only after arming it.
  for (int tries = 0; updates.use_count() > 1 && tries < 1000; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The fixture must hold the last pointer, or reset() would leave the store alive and the timer
  // could still lock it.
  ASSERT_EQ(updates.use_count(), 1);
  updates.reset();
  // The last timer still fires, but it finds the store gone, so it neither checks nor posts
  // another run.
  h.clock.advance(std::chrono::hours(6));
  EXPECT_TRUE(h.clock.wait_until_no_sleepers());
  EXPECT_EQ(server.server().requests().size(), 2u);
}

}  // namespace
}  // namespace vorla
