/*
 * Tests the statistics file on disk against fixture files: the exact text written, what happens to
 * a damaged file, and the warning for a failed save. The expected layout is compared as text, so a
 * change in key order, indentation or number format shows up here.
 */
#include "core/stats/stats_file.h"

#include <gtest/gtest.h>

#include "core/util/testing/log_capture.h"
#include "core/util/testing/scratch_folder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::read_testdata;
using testing::ScratchFolder;
using testing::write_file;

TEST(StatsFileTest, ReadsAndWritesTheExactLayout) {
  ScratchFolder folder;
  const fs::path path = folder / "stats.json";
  write_file(path, read_testdata("stats.json"));
  DataFile file = stats_data_file(path);
  const Stats stats = load_stats(file);
  EXPECT_EQ(stats.dictations, 12u);
  EXPECT_EQ(stats.words, 345u);
  EXPECT_EQ(stats.audio_seconds, 61.5);
  EXPECT_EQ(stats.days.at("2026-12-14"), (DayStats{5, 100, 20.0}));
  EXPECT_EQ(stats.days.at("2026-12-15"), (DayStats{3, 45, 0.1}));

  // With the fixture gone, the text compared next can only come from the save.
  fs::remove(path);
  save_stats(stats, file);
  EXPECT_EQ(read_file(path), read_testdata("stats.json"));

  // Empty statistics still write all four keys, with the seconds as 0.0 and the days as an empty
  // object.
  save_stats(Stats{}, file);
  EXPECT_EQ(read_file(path),
            "{\n  \"dictations\": 0,\n  \"words\": 0,\n  \"audio_seconds\": 0.0,\n"
            "  \"days\": {}\n}");
}

TEST(StatsFileTest, DamagedFileGivesZeroAndIsKeptAtTheNextSave) {
  for (auto fixture : {"impossible_day.json", "infinity.json"}) {
    ScratchFolder folder;
    const fs::path path = folder / "stats.json";
    write_file(path, read_testdata(fixture));
    DataFile file = stats_data_file(path);
    // The same DataFile loads and then saves, since it is the save after a damaged read that sets
    // the old file aside.
    Stats stats = load_stats(file);
    EXPECT_EQ(stats, Stats{}) << fixture;

    // Makes the figures differ from zero, so that the reread at the end cannot pass by falling
    // back to empty statistics.
    add_to_stats(stats, 1, 1.0, "2026-12-15");
    save_stats(stats, file);
    EXPECT_EQ(read_file(folder / "stats.json.damaged"), read_testdata(fixture)) << fixture;
    DataFile reread = stats_data_file(path);
    EXPECT_EQ(load_stats(reread), stats) << fixture;
  }
}

TEST(StatsFileTest, FailedSaveIsLoggedAsAWarning) {
  testing::LogCapture log;
  ScratchFolder folder;
  const fs::path path = folder / "stats.json";
  // A folder standing at the file's own path makes the replacement fail.
  fs::create_directories(path);
  DataFile file = stats_data_file(path);
  save_stats(Stats{}, file);
  // The match starts at the logger's name, leaving open what the log puts before it.
  EXPECT_NE(log.text().find(" vorla_core::stats: could not save stats: cannot replace " +
                            path.string() + ": Is a directory"),
            std::string::npos)
      << log.text();
}

}  // namespace
}  // namespace vorla
