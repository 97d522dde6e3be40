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

// The latest dictations, newest first, and the file they are kept in. Not thread-safe:
// the owner holds one mutex across a change and its save.
class History {
 public:
  explicit History(DataFile file, std::vector<HistoryEntry> entries = {})
      : file_(std::move(file)), entries_(std::move(entries)) {}

  const std::vector<HistoryEntry>& entries() const { return entries_; }

  // Puts `entry` first, drops entries beyond MAX_HISTORY_ENTRIES, saves.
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
// when the file is missing or damaged (a damaged file is kept aside at the next save).
History load_history(std::filesystem::path path);

// The JSON array of entry objects.
nlohmann::ordered_json history_to_json(const std::vector<HistoryEntry>& entries);
Result<std::vector<HistoryEntry>> history_from_json(const nlohmann::ordered_json& json);

}  // namespace vorla
