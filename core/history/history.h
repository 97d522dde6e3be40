#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/history/history_entry.h"
#include "core/util/data_file.h"
#include "core/util/error.h"

namespace vorla {

// Entries kept after an insertion; the oldest go first.
inline constexpr std::size_t MAX_HISTORY_ENTRIES = 200;
// The most that each text of an entry, raw and formatted, takes in the file as a JSON
// string (quotes and escapes included): a couple of minutes of speech. A longer
// dictation's texts are cut at a character and end in "…".
inline constexpr std::size_t MAX_HISTORY_TEXT_BYTES = 2'000;
// The most a history file may hold: MAX_HISTORY_ENTRIES entries with both texts at their
// longest and room for the other members. A bigger file is not one this program writes,
// and is not read, so that no file slows the start down.
inline constexpr std::size_t MAX_HISTORY_FILE_BYTES =
    MAX_HISTORY_ENTRIES * (2 * MAX_HISTORY_TEXT_BYTES + 1024);

// The latest dictations, newest first, and the file they are kept in. Not thread-safe:
// the owner holds one mutex across a change and its save.
class History {
 public:
  explicit History(DataFile file, std::vector<HistoryEntry> entries = {})
      : file_(std::move(file)), entries_(std::move(entries)) {}

  const std::vector<HistoryEntry>& entries() const { return entries_; }

  // Puts `entry` first, its texts cut to MAX_HISTORY_TEXT_BYTES, drops entries beyond
  // MAX_HISTORY_ENTRIES, saves.
  void add_entry(HistoryEntry entry);
  // Removes every entry and saves.
  void clear_entries();
  // Writes the list to the file atomically. A failure is logged as a warning; the list
  // in memory stays as it is and the next save writes it whole.
  void save_history();

 private:
  DataFile file_;
  std::vector<HistoryEntry> entries_;
};

// The history in the file at `path`, in file order whatever its length; empty, silently,
// when the file is missing, damaged or bigger than MAX_HISTORY_FILE_BYTES (such a file is
// kept aside at the next save).
History load_history(std::filesystem::path path);

// The JSON array of entry objects.
nlohmann::ordered_json history_to_json(const std::vector<HistoryEntry>& entries);
Result<std::vector<HistoryEntry>> history_from_json(const nlohmann::ordered_json& json);

}  // namespace vorla
