/*
 * Checks that one dictation reaches both the history and the statistics, in memory and in their
 * files. A fixture supplies two paths in a scratch folder, a clock moved by hand and a fixed time
 * zone; the tests build a records object on them, record or clear, and look at what it then gives.
 * Several load a second object from the same paths, which knows only what the files hold and so
 * shows what was really saved.
 */
#include "core/history/dictation_records.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <limits>
#include <regex>

#include "core/stats/stats_file.h"
#include "core/util/testing/log_capture.h"
#include "core/util/testing/scratch_folder.h"
#include "core/util/testing/time_zone.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::read_file;
using testing::ScratchFolder;

class DictationRecordsTest : public ::testing::Test {
 protected:
  // Day keys follow the local date, so the zone is pinned instead of taken from the machine. Oslo
  // is one hour ahead of UTC in December, which makes the clock's 23:40 on the 14th 00:40 on the
  // 15th.
  testing::ScopedTimeZone time_zone_{"Europe/Oslo"};

  fs::path history_path() const { return folder_ / "history.json"; }
  fs::path stats_path() const { return folder_ / "stats.json"; }

  ScratchFolder folder_;
  // 23:40:05.25 UTC on 14 December: already the 15th in Oslo.
  ManualClock clock_{sys_days(2026y / December / 14) + 23h + 40min + 5s + 250ms};
};

// Both texts come to three words when a run of blanks counts as one gap; in the formatted one the
// no-break space must part words as well.
const FinishedDictation kDictation{
    .raw = "eh hei  verden",
    .formatted = "Hei\u00a0verden, \t igjen.",
    .audio_seconds = 2.5,
    .transcribe_ms = 640,
    .format_ms = 3,
};

TEST_F(DictationRecordsTest, RecordsTheEntryAndTheDayThenTellsOfEachInTurn) {
  DictationRecords records(history_path(), stats_path(), clock_);
  std::vector<RecordChange> changes;
  // The callback calls history() and stats(), which need the mutexes themselves. A change told
  // while its mutex was still held would make this thread lock it twice, which std::mutex does not
  // allow.
  records.record_dictation(kDictation, [&](RecordChange change) {
    changes.push_back(change);
    // Each mutex is free again and the file already written when the change is told.
    if (change == RecordChange::History) {
      EXPECT_EQ(records.history().size(), 1u);
      EXPECT_TRUE(fs::exists(history_path()));
      EXPECT_FALSE(fs::exists(stats_path())) << "the statistics come after";
    } else {
      EXPECT_EQ(records.stats().dictations, 1u);
      EXPECT_TRUE(fs::exists(stats_path()));
    }
  });
  EXPECT_EQ(changes, (std::vector{RecordChange::History, RecordChange::Stats}));

  const auto history = records.history();
  ASSERT_EQ(history.size(), 1u);
  const HistoryEntry& entry = history.front();
  // The fixed 4 and the [89ab] are the version and variant digits of a random UUID; the other
  // digits are free.
  EXPECT_TRUE(std::regex_match(
      format_uuid(entry.id),
      std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(format_rfc3339(entry.date), "2026-12-14T23:40:05.250Z");
  EXPECT_EQ(entry.raw, kDictation.raw);
  EXPECT_EQ(entry.formatted, kDictation.formatted);
  EXPECT_EQ(entry.app_name, std::nullopt);
  EXPECT_EQ(entry.audio_seconds, 2.5);
  EXPECT_EQ(entry.transcribe_ms, 640u);
  EXPECT_EQ(entry.format_ms, 3u);

  const Stats stats = records.stats();
  EXPECT_EQ(stats.dictations, 1u);
  EXPECT_EQ(stats.words, 3u);
  EXPECT_EQ(stats.audio_seconds, 2.5);
  ASSERT_EQ(stats.days.size(), 1u);
  EXPECT_EQ(stats.days.begin()->first, "2026-12-15") << "the local date, not the UTC one";

  // Both files hold what memory holds.
  DictationRecords reloaded(history_path(), stats_path(), clock_);
  // Entries compare by every member, so the id and the milliseconds of the date must survive the
  // file too.
  EXPECT_EQ(reloaded.history(), history);
  EXPECT_EQ(reloaded.stats(), stats);
}

TEST_F(DictationRecordsTest, CountsAtTheirLargestStayThereThroughTheFile) {
  // The total and the day's count of dictations start at the largest 64-bit value, the words one
  // below it. Adding 3 words would wrap round to 1; the total has to stop at the largest value
  // instead, while the day's words simply go from 0 to 3.
  testing::write_file(stats_path(), R"({
  "dictations": 18446744073709551615,
  "words": 18446744073709551614,
  "audio_seconds": 1,
  "days": {"2026-12-15": {"dictations": 18446744073709551615, "words": 0, "audio_seconds": 0}}
})");
  DictationRecords records(history_path(), stats_path(), clock_);
  records.record_dictation(kDictation, [](RecordChange) {});
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  // Read through a fresh object, so the largest count must also be written and parsed without
  // loss.
  const Stats stats = DictationRecords(history_path(), stats_path(), clock_).stats();
  EXPECT_EQ(stats.dictations, kMost);
  EXPECT_EQ(stats.words, kMost);
  EXPECT_EQ(stats.days.at("2026-12-15"), (DayStats{kMost, 3, 2.5}));
}

TEST_F(DictationRecordsTest, EmptyTextStillCountsAsADictation) {
  DictationRecords records(history_path(), stats_path(), clock_);
  records.record_dictation({.raw = "", .formatted = "", .audio_seconds = 0.5}, [](RecordChange) {});
  // From 00:40 to 00:41 in Oslo, so both dictations fall on the same day key and add up: 0 + 3
  // words and 0.5 + 2.5 seconds.
  clock_.advance(1min);
  records.record_dictation(kDictation, [](RecordChange) {});
  const Stats stats = records.stats();
  EXPECT_EQ(stats.dictations, 2u);
  EXPECT_EQ(stats.words, 3u);
  EXPECT_EQ(stats.days.at("2026-12-15"), (DayStats{2, 3, 3.0}));
  EXPECT_EQ(records.history().front().formatted, kDictation.formatted);
}

TEST_F(DictationRecordsTest, ClearingLeavesTheStatisticsAlone) {
  DictationRecords records(history_path(), stats_path(), clock_);
  records.record_dictation(kDictation, [](RecordChange) {});
  records.clear_history();
  EXPECT_TRUE(records.history().empty());
  // Clearing writes an empty array; it does not remove the file.
  EXPECT_EQ(read_file(history_path()), "[]");
  EXPECT_EQ(records.stats().dictations, 1u);
}

TEST_F(DictationRecordsTest, FailedSavesAreLoggedToldAndMadeGoodByTheNextSave) {
  DictationRecords records(history_path(), stats_path(), clock_);
  // Folders where the files should be, made after the files were read: every save fails.
  fs::create_directories(history_path());
  fs::create_directories(stats_path());
  std::vector<RecordChange> changes;
  {
    testing::LogCapture log;
    records.record_dictation(kDictation, [&](RecordChange change) { changes.push_back(change); });
    EXPECT_NE(log.text().find("vorla_core::history: could not save history: cannot replace " +
                              history_path().string() + ": Is a directory"),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("vorla_core::stats: could not save stats: cannot replace " +
                              stats_path().string() + ": Is a directory"),
              std::string::npos)
        << log.text();
  }
  // A failed history save does not keep the dictation from the statistics, and both changes are
  // still told in the usual order.
  EXPECT_EQ(changes, (std::vector{RecordChange::History, RecordChange::Stats}));
  EXPECT_EQ(records.history().size(), 1u);
  EXPECT_EQ(records.stats().dictations, 1u);

  // With the folders gone the files can be written again. Each save writes everything in memory,
  // so the reloaded object has the dictation whose save failed as well as the new one.
  fs::remove_all(history_path());
  fs::remove_all(stats_path());
  clock_.advance(1s);
  records.record_dictation(kDictation, [](RecordChange) {});
  DictationRecords reloaded(history_path(), stats_path(), clock_);
  EXPECT_EQ(reloaded.history().size(), 2u);
  EXPECT_EQ(reloaded.stats().dictations, 2u);
}

}  // namespace
}  // namespace vorla
