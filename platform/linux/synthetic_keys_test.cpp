/*
 * Runs the ledger on a manual clock, so that notes lapse without real waiting.
 */
#include "platform/linux/synthetic_keys.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(SyntheticKeyLedgerTest, ClaimsEachNotedEventOnceUntilItLapses) {
  ManualClock clock;
  SyntheticKeyLedger ledger(clock);
  ledger.expect(37, true);
  ledger.expect(55, true);
  ledger.expect(55, false);
  EXPECT_EQ(ledger.pending(), 3u);

  EXPECT_FALSE(ledger.claim(37, false)) << "a release is not the noted press";
  EXPECT_TRUE(ledger.claim(55, true));
  EXPECT_FALSE(ledger.claim(55, true)) << "claimed once only";
  EXPECT_TRUE(ledger.claim(37, true));

  // Moves the clock exactly to the expiry of the one note left, the release of 55, which is then
  // already too late to claim.
  clock.advance(SyntheticKeyLedger::kLifetime);
  EXPECT_FALSE(ledger.claim(55, false)) << "lapsed: the user's own key";
  EXPECT_EQ(ledger.pending(), 0u);
}

}  // namespace
}  // namespace vorla
