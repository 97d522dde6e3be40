/*
 * Checks the tray functions through a RecordingTray, which notes each call as a line of text.
 * Comparing the complete list fixes both the wording and the order of the calls, and shows which
 * ones are left out during an update.
 */
#include "app/state/refresh_tray.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tray/testing/recording_tray.h"

namespace vorla {
namespace {

using ::testing::ElementsAre;

using testing::RecordingTray;

TEST(RefreshTrayTest, FollowsTheStatus) {
  struct Case {
    Status status;
    std::vector<std::string> calls;
  };
  // The image, label and pause item expected for each kind of status. The progress 0.427 appears
  // as 42 %, and an error's own message serves as its label.
  const Case cases[] = {
      {status::Recording{},
       {"image disc", "tooltip Vorla: Lytter", "status Lytter", "pause Pause lytting (off)"}},
      {status::Idle{},
       {"image ring", "tooltip Vorla: Klar", "status Klar", "pause Pause lytting (on)"}},
      {status::Paused{},
       {"image ring", "tooltip Vorla: Pause", "status Pause", "pause Fortsett (on)"}},
      {status::Downloading{0.427f, "ggml-nb-whisper-large-q5_0.bin"},
       {"image ring+dot", "tooltip Vorla: Laster ned talemodell, 42 %",
        "status Laster ned talemodell, 42 %", "pause Pause lytting (off)"}},
      {status::Error{"Fikk ikke startet mikrofonen. Fant ingen mikrofon."},
       {"image ring", "tooltip Vorla: Fikk ikke startet mikrofonen. Fant ingen mikrofon.",
        "status Fikk ikke startet mikrofonen. Fant ingen mikrofon.", "pause Pause lytting (off)"}},
      {status::Loading{},
       {"image ring+dot", "tooltip Vorla: Laster talemodell", "status Laster talemodell",
        "pause Pause lytting (off)"}},
  };
  // A new tray for each case, so calls from one status do not show up in the next; the status kind
  // names the case that failed.
  for (const auto& c : cases) {
    RecordingTray tray;
    refresh_tray(tray, c.status, /*updating=*/false);
    EXPECT_EQ(tray.calls(), c.calls) << status_kind(c.status);
  }
}

TEST(RefreshTrayTest, DuringAnUpdateOnlyIconAndTooltipFollow) {
  RecordingTray tray;
  show_tray_message(tray, "Laster ned oppdatering, 40 %");
  refresh_tray(tray, status::Idle{}, /*updating=*/true);
  // The first two calls come from the download message, the last two from the refresh. No status
  // or pause call follows, so the message stays visible although the program is idle.
  EXPECT_THAT(tray.calls(), ElementsAre("status Laster ned oppdatering, 40 %", "pause (off)",
                                        "image ring", "tooltip Vorla: Klar"));
}

TEST(RefreshTrayTest, UpdateItemNamesTheVersionOrOffersToLook) {
  // Both calls go to the same tray, which shows that the offer to look replaces a version named
  // earlier.
  RecordingTray tray;
  set_update_item(tray, "0.4.0");
  set_update_item(tray, std::nullopt);
  EXPECT_THAT(tray.calls(),
              ElementsAre("update Oppdater til 0.4.0", "update Se etter oppdatering"));
}

}  // namespace
}  // namespace vorla
