/*
 * Feeds DownloadProgress running byte counts, once against a known total and once against a total
 * of 0, and checks which calls give a report and what it holds. A call with nothing new to show is
 * expected to give no report at all.
 */
#include "core/update/download_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorla {
namespace {

TEST(DownloadProgressTest, ReportsEachWholePercentageOnceInThreeByteChunks) {
  DownloadProgress progress;
  std::vector<ProgressReport> reports;
  for (std::uint64_t received = 3;; received += 3) {
    // 1000 is no multiple of 3: after 999 would come 1002, so the clamp makes the last chunk land
    // on the total and lets the loop end.
    received = std::min<std::uint64_t>(received, 1000);
    if (auto report = progress.on_chunk(received, 1000))
      reports.push_back(*report);
    if (received == 1000)
      break;
  }
  // 3 bytes is 0 %, and every whole percentage from there to 100 % comes once.
  ASSERT_EQ(reports.size(), 101u);
  for (int percentage = 0; percentage <= 100; ++percentage) {
    const ProgressReport& report = reports[static_cast<std::size_t>(percentage)];
    EXPECT_EQ(report.tray_text, "Laster ned oppdatering, " + std::to_string(percentage) + " %");
    EXPECT_GE(report.progress, static_cast<float>(percentage) / 100.0f - 1e-6f);
  }
  EXPECT_EQ(reports.front().progress, 0.003f);
  EXPECT_EQ(reports.back().progress, 1.0f);
}

TEST(DownloadProgressTest, WithoutAKnownSizeReportsNothingButTheStartOnce) {
  DownloadProgress progress;
  EXPECT_EQ(progress.on_chunk(100, 0), (ProgressReport{0.0f, "Laster ned oppdatering"}));
  for (std::uint64_t received : {200u, 5000u, 1u << 30})
    EXPECT_EQ(progress.on_chunk(received, 0), std::nullopt) << received;
}

}  // namespace
}  // namespace vorla
