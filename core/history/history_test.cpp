/*
 * Tests the history list together with its file: layout, order, limits, damaged contents and
 * failed saves. Most tests load a history from a scratch folder, change it, and then compare
 * memory with the file's text or with a second load of the same path. Entries made from a number
 * carry it in their figures, so a test can tell which ones were kept and in what order.
 */
#include "core/history/history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

#include "core/util/json_text.h"
#include "core/util/testing/log_capture.h"
#include "core/util/testing/scratch_folder.h"
#include "core/util/testing/unprivileged.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::read_file;
using testing::read_testdata;
using testing::ScratchFolder;
using testing::write_file;

// A distinct entry; `number` shows in its id, text and figures.
HistoryEntry numbered_entry(std::uint64_t number, std::size_t text_length = 20) {
  HistoryEntry entry;
  entry.id = random_uuid();
  // Higher numbers are later, one second apart, so number order is also date order.
  entry.date = UtcDateTime{sys_days(2026y / December / 1) + seconds(number), 0};
  entry.raw = "raw " + std::to_string(number);
  entry.formatted = "Tekst " + std::to_string(number) + " " + std::string(text_length, 'x');
  entry.audio_seconds = 0.5 * static_cast<double>(number);
  entry.transcribe_ms = number;
  entry.format_ms = number % 7;
  return entry;
}

// The string constructor repeats a single char only; "ø" takes two bytes in UTF-8 and needs this.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

std::string history_text(const std::vector<HistoryEntry>& entries) {
  return to_pretty_json(history_to_json(entries));
}

TEST(HistoryTest, ReadsRealFileAndWritesItBackInTheExactLayout) {
  ScratchFolder folder;
  const fs::path path = folder / "history.json";
  write_file(path, read_testdata("three_entries.json"));
  History history = load_history(path);
  const auto& entries = history.entries();
  ASSERT_EQ(entries.size(), 3u);

  EXPECT_EQ(format_uuid(entries[0].id), "0f8e2c1a-9b3d-4e5f-8a7b-6c5d4e3f2a1b");
  EXPECT_EQ(format_rfc3339(entries[0].date), "2026-12-14T23:30:00.500Z");
  EXPECT_EQ(entries[0].app_name, "Notes");
  EXPECT_EQ(entries[0].audio_seconds, 3.0);
  EXPECT_EQ(entries[0].transcribe_ms, 812u);
  EXPECT_EQ(entries[1].app_name, std::nullopt);
  EXPECT_EQ(entries[1].formatted, "Tromsø «nord»\n\"sitat\"");
  // The largest unsigned 64-bit value, which a reader going through a signed integer or a double
  // would not keep.
  EXPECT_EQ(entries[1].format_ms, 18446744073709551615ull);
  EXPECT_EQ(entries[2].app_name, std::nullopt);
  EXPECT_EQ(entries[2].formatted, "");

  history.save_history();
  // Saved without any change, so the difference between the two test files is purely one of layout
  // and not of content handled by the test.
  EXPECT_EQ(read_file(path), read_testdata("three_entries_saved.json"));
  EXPECT_FALSE(fs::exists(folder / "history.json.damaged"));
}

TEST(HistoryTest, EmptyListIsWrittenAsEmptyArray) {
  ScratchFolder folder;
  // The parent folder does not exist either. Loading must leave it so, and the first save has to
  // make it.
  History history = load_history(folder / "data" / "history.json");
  EXPECT_TRUE(history.entries().empty());
  EXPECT_FALSE(fs::exists(folder / "data")) << "loading creates nothing";
  history.clear_entries();
  EXPECT_EQ(read_file(folder / "data" / "history.json"), "[]");
}

TEST(HistoryTest, InsertsNewestFirstAndKeepsTwoHundred) {
  ScratchFolder folder;
  const fs::path path = folder / "history.json";
  History history = load_history(path);
  for (std::uint64_t number = 1; number <= 201; ++number)
    history.add_entry(numbered_entry(number));
  // Entry 1 was pushed out by entry 201, which leaves 201 down to 2.
  ASSERT_EQ(history.entries().size(), MAX_HISTORY_ENTRIES);
  EXPECT_EQ(history.entries().front().transcribe_ms, 201u);
  EXPECT_EQ(history.entries().back().transcribe_ms, 2u) << "the oldest entry is gone";
  EXPECT_EQ(load_history(path).entries(), history.entries());
}

TEST(HistoryTest, LongerFileLoadsWholeUntilTheNextInsertion) {
  ScratchFolder folder;
  const fs::path path = folder / "history.json";
  // Built from 250 down to 1 because the file lists the newest first.
  std::vector<HistoryEntry> entries;
  for (std::uint64_t number = 250; number >= 1; --number)
    entries.push_back(numbered_entry(number));
  write_file(path, history_text(entries));

  History history = load_history(path);
  EXPECT_EQ(history.entries(), entries);
  history.add_entry(numbered_entry(251));
  const History reread = load_history(path);
  // The limit applies at the insertion, not at the load: 250 entries and the new one make 251, and
  // the first 200 of those are 251 down to 52.
  ASSERT_EQ(reread.entries().size(), MAX_HISTORY_ENTRIES);
  EXPECT_EQ(reread.entries().front().transcribe_ms, 251u);
  EXPECT_EQ(reread.entries().back().transcribe_ms, 52u);
}

TEST(HistoryTest, AnEntryKeepsAsMuchOfALongDictationAsItsFileMayTake) {
  // The file writes a text between quotes: two bytes more than the text, and six for each
  // character below U+0020.
  constexpr std::size_t kMost = MAX_HISTORY_TEXT_BYTES;
  // With a limit of 2000, 1998 letters and two quotes just fit. One letter more forces a cut, and
  // "…" takes 3 bytes, so 1995 bytes remain for the text: 1995 letters, 997 of the two-byte "ø"
  // (1994 bytes), or 332 control characters at six bytes each (1992 bytes).
  const std::pair<std::string, std::string> cases[] = {
      {"Hei, verden.", "Hei, verden."},
      {std::string(kMost - 2, 'r'), std::string(kMost - 2, 'r')},
      {std::string(kMost - 1, 'r'), std::string(kMost - 5, 'r') + "…"},
      {repeated("ø", kMost), repeated("ø", (kMost - 5) / 2) + "…"},
      {std::string(kMost, '\x01'), std::string((kMost - 5) / 6, '\x01') + "…"},
  };
  ScratchFolder folder;
  History history = load_history(folder / "history.json");
  for (const auto& [text, kept] : cases) {
    HistoryEntry entry = numbered_entry(1);
    entry.raw = text;
    entry.formatted = text;
    history.add_entry(entry);
    EXPECT_EQ(history.entries().front().raw, kept) << text.size();
    EXPECT_EQ(history.entries().front().formatted, kept) << text.size();
  }
}

TEST(HistoryTest, TheLargestHistoryThisProgramWritesLoadsWhole) {
  ScratchFolder folder;
  const fs::path path = folder / "history.json";
  History history = load_history(path);
  // Texts longer than an entry keeps, of characters that the file writes as escapes.
  for (std::uint64_t number = 1; number <= MAX_HISTORY_ENTRIES; ++number) {
    HistoryEntry entry = numbered_entry(number);
    entry.transcribe_ms = std::numeric_limits<std::uint64_t>::max();
    entry.format_ms = std::numeric_limits<std::uint64_t>::max();
    // Each control character takes six bytes in the file and each quote two, so both texts are cut
    // close to their limit: 1997 and 1999 bytes, quotes included.
    entry.raw = std::string(MAX_HISTORY_TEXT_BYTES, '\x01');
    entry.formatted = std::string(MAX_HISTORY_TEXT_BYTES, '"');
    entry.app_name = "";
    // A third has no short decimal form, so the number is long in the file and must still read
    // back as the same double.
    entry.audio_seconds = 1.0 / 3.0;
    history.add_entry(entry);
  }
  // Guards the test itself: the file must come near the limit of 200 * (2 * 2000 + 1024) = 1004800
  // bytes, or loading it would prove little. The texts alone make 799200 bytes, just short of the
  // 803840 asked for here; the other members bring the rest.
  EXPECT_GT(fs::file_size(path), MAX_HISTORY_FILE_BYTES * 8 / 10);
  EXPECT_EQ(load_history(path).entries(), history.entries());
}

TEST(HistoryTest, AFileBiggerThanAnyThisProgramWritesIsNotReadAndIsKept) {
  ScratchFolder folder;
  const fs::path path = folder / "history.json";
  std::string text = history_text({numbered_entry(1)});
  // Trailing spaces keep the JSON valid and bring the file to exactly one byte over the limit, so
  // its size is the only reason to refuse it.
  text.append(MAX_HISTORY_FILE_BYTES + 1 - text.size(), ' ');
  write_file(path, text);
  History history = load_history(path);
  EXPECT_TRUE(history.entries().empty());
  history.add_entry(numbered_entry(2));
  // The unread file is set aside by the save that would otherwise have replaced it, byte for byte
  // as it was.
  EXPECT_EQ(read_file(folder / "history.json.damaged"), text);
  EXPECT_EQ(load_history(path).entries(), history.entries());
}

TEST(HistoryTest, AnyFaultEmptiesTheWholeHistoryAndTheFileIsKept) {
  const std::string one_entry = read_testdata("missing_formatted.json");
  // When `from` is not in the text, find gives npos and replace throws, so a case cannot quietly
  // run on unchanged contents.
  const auto replace_in = [&](std::string_view from, std::string_view to) {
    std::string text = one_entry;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string contents;
    std::string_view why;
  };
  const Case cases[] = {
      {one_entry, "an entry lacks formatted"},
      {read_testdata("truncated.json"), "truncated"},
      {read_testdata("latin1_text.json"), "not UTF-8"},
      {"\xEF\xBB\xBF[]", "byte order mark"},
      {replace_in("\"transcribe_ms\": 10", "\"transcribe_ms\": -10"), "negative count"},
      {replace_in("\"transcribe_ms\": 10", "\"transcribe_ms\": 10.0"), "fraction in a count"},
      {replace_in("\"audio_seconds\": 1.0", "\"audio_seconds\": 1e400"), "out of range"},
      {replace_in("\"audio_seconds\": 1.0", "\"audio_seconds\": NaN"), "NaN"},
      {replace_in("\"audio_seconds\": 1.0", "\"audio_seconds\": -Infinity"), "Infinity"},
      {replace_in("5b1e8a2c-3f4d", "5b1e8a2c-3f4x"), "not a UUID"},
      {replace_in("2026-12-14T21:05:09Z", "2026-02-30T21:05:09Z"), "no such day"},
      {replace_in("2026-12-14T21:05:09Z", "2026-12-14T21:05:09"), "no offset"},
      {replace_in("\"raw\": \"hei\"", "\"raw\": \"hei\", \"raw\": \"hei\""), "duplicate key"},
      {replace_in("\"app_name\": null", "\"app_name\": 7"), "app_name not a text"},
      {"{}", "not an array"},
      {"[[]]", "an entry that is not an object"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so a file set aside by an earlier one cannot be taken for this
    // one's.
    ScratchFolder folder;
    const fs::path path = folder / "history.json";
    write_file(path, c.contents);
    History history = load_history(path);
    EXPECT_TRUE(history.entries().empty()) << c.why;

    history.add_entry(numbered_entry(1));
    EXPECT_EQ(read_file(folder / "history.json.damaged"), c.contents) << c.why;
    EXPECT_EQ(load_history(path).entries(), history.entries()) << c.why;
    EXPECT_EQ(history.entries().size(), 1u) << c.why;
  }
}

TEST(HistoryTest, ClearingInAnUnwritableFolderEmptiesTheListAndWarns) {
  ScratchFolder folder;
  const fs::path path = folder / "history.json";
  const std::string saved = history_text({numbered_entry(1), numbered_entry(2)});
  write_file(path, saved);
  // The file stays readable, but an atomic save has to create a new file beside it, which a folder
  // without write permission refuses.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);

  // Permission bits do not hold root back, so the steps run without privileges. They report
  // through the returned text, where empty means success.
  const std::string outcome = testing::run_unprivileged([&]() -> std::string {
    testing::LogCapture log;
    History history = load_history(path);
    if (history.entries().size() != 2)
      return "the history should load";
    history.clear_entries();
    if (!history.entries().empty())
      return "the list should be empty in memory";
    const std::string text = log.text();
    if (text.find("vorla_core::history: could not save history: cannot create ") ==
            std::string::npos ||
        text.find(": Permission denied\n") == std::string::npos) {
      return "no warning: " + text;
    }
    return "";
  });
  EXPECT_EQ(outcome, "");
  // The failed save left the old file whole, so the two entries cleared from memory are still on
  // disk.
  EXPECT_EQ(read_file(path), saved);
}

}  // namespace
}  // namespace vorla
