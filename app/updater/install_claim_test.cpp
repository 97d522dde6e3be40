/*
 * Exercises the life of an install claim against a harness state and a recording tray. The claim
 * acts when it is taken and again when it is destroyed, so the tests put it in an inner block and
 * look at the flag, the status and the tray after the closing brace.
 */
#include "app/updater/install_claim.h"

#include <gtest/gtest.h>

#include "app/state/status_control.h"
#include "app/state/testing/harness.h"
#include "app/tray/testing/recording_tray.h"

namespace vorla {
namespace {

using testing::Harness;
using testing::RecordingTray;

class InstallClaimTest : public ::testing::Test {
 protected:
  // The claim's destructor refreshes only a tray that is stored in the state.
  void SetUp() override { h.state->tray.store(tray); }

  Harness h;
  std::shared_ptr<RecordingTray> tray = std::make_shared<RecordingTray>();
};

TEST_F(InstallClaimTest, EndingItUndoesThePauseItMadeAndClearsTheFlag) {
  h.state->status.store(status::Idle{});
  {
    InstallClaim claim = InstallClaim::take(h.state).value();
    EXPECT_TRUE(h.state->updating.load());
    set_paused(h.state, true);
    // Drops the lines written while pausing, so the status line checked below comes from the
    // claim's end.
    tray->clear();
  }
  EXPECT_FALSE(h.state->updating.load());
  EXPECT_EQ(current_status(*h.state), Status(status::Idle{}));
  EXPECT_EQ(tray->calls_starting_with("status ").back(), "status Klar");
}

TEST_F(InstallClaimTest, EndingItKeepsAPauseTheUserMade) {
  // take() sees Paused and remembers it, so the destructor does not lift the pause.
  h.state->status.store(status::Paused{});
  { InstallClaim claim = InstallClaim::take(h.state).value(); }
  EXPECT_FALSE(h.state->updating.load());
  EXPECT_EQ(current_status(*h.state), Status(status::Paused{}));
}

TEST_F(InstallClaimTest, AKeptClaimLeavesTheFlagForTheRestart) {
  h.state->status.store(status::Idle{});
  {
    InstallClaim claim = InstallClaim::take(h.state).value();
    set_paused(h.state, true);
    // keep() empties the claim's state pointer, so the destructor returns at once.
    claim.keep();
  }
  EXPECT_TRUE(h.state->updating.load());
  EXPECT_EQ(current_status(*h.state), Status(status::Paused{}));
}

TEST_F(InstallClaimTest, IsRefusedWhileBusyOrWhileAnotherInstallHoldsIt) {
  // An error counts as busy too.
  const Status busy[] = {status::Recording{}, status::Loading{}, status::Error{"feil"}};
  for (const Status& status : busy) {
    h.state->status.store(status);
    const auto claim = InstallClaim::take(h.state);
    ASSERT_FALSE(claim) << status_kind(status);
    EXPECT_EQ(claim.error().display(), UPDATE_BUSY_TEXT);
    EXPECT_EQ(current_status(*h.state), status);
    EXPECT_FALSE(h.state->updating.load());
  }

  h.state->status.store(status::Idle{});
  // Has to live to the end of the test, or the second take() would succeed.
  const InstallClaim first = InstallClaim::take(h.state).value();
  const auto second = InstallClaim::take(h.state);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().display(), "En oppdatering installeres allerede.");
  EXPECT_TRUE(h.state->updating.load()) << "the refused claim does not end the first";
}

}  // namespace
}  // namespace vorla
