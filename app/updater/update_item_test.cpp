/*
 * Drives the tray handler through its two branches, with an empty store and with one that a check
 * has filled from the fixture's server.
 */
#include "app/updater/update_item.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/updater/testing/update_fixture.h"
#include "app/updater/update_check.h"

namespace vorla {
namespace {

using ::testing::ElementsAre;
using testing::UpdateFixture;

class UpdateItemTest : public UpdateFixture {
 protected:
  WorkerThreads workers{"vorla-update"};
};

TEST_F(UpdateItemTest, WithNothingPendingOpensTheSettingsPage) {
  on_update_item(h.state, updates, workers);
  EXPECT_THAT(h.shell->calls(), ElementsAre("main window show", "navigate \"general\""));
  // Opening the page must not contact the update server by itself.
  EXPECT_THAT(server.server().requests(), ::testing::IsEmpty());
}

TEST_F(UpdateItemTest, WithAnUpdatePendingInstallsItAtOnce) {
  server.publish("1.2.0", new_program("1.2.0"));
  // Fills the store; with nothing pending the handler would only open the window.
  ASSERT_TRUE(check_for_update(*updates, h.state.get()));
  on_update_item(h.state, updates, workers);
  // The installation runs on a worker, so the files are read only after the restart call shows up.
  EXPECT_TRUE(h.shell->wait_for("restart", 1));
  EXPECT_EQ(test::read_file(program_ / "bin/vorla"), "#!/bin/sh\necho 1.2.0\n");
  EXPECT_THAT(h.shell->calls_starting_with("main"), ::testing::IsEmpty());
}

}  // namespace
}  // namespace vorla
