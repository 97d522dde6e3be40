#include "core/history/history.h"

#include "core/util/json_text.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger history_log{"vorla_core::history"};

}  // namespace

void History::add_entry(HistoryEntry entry) {
  entries_.insert(entries_.begin(), std::move(entry));
  if (entries_.size() > MAX_HISTORY_ENTRIES)
    entries_.resize(MAX_HISTORY_ENTRIES);
  save_history();
}

void History::clear_entries() {
  entries_.clear();
  save_history();
}

void History::save_history() {
  if (auto saved = file_.replace(to_pretty_json(history_to_json(entries_))); !saved)
    history_log->warn("could not save history: {}", saved.error().display());
}

History load_history(std::filesystem::path path) {
  // Two hundred entries of even half-hour dictations fill a few mebibytes.
  constexpr std::size_t kMaxBytes = 64 << 20;
  DataFile file(std::move(path), kMaxBytes);
  auto entries = file.read(history_from_json).value_or(std::vector<HistoryEntry>{});
  return History(std::move(file), std::move(entries));
}

nlohmann::ordered_json history_to_json(const std::vector<HistoryEntry>& entries) {
  nlohmann::ordered_json json = nlohmann::ordered_json::array();
  for (const auto& entry : entries)
    json.push_back(history_entry_to_json(entry));
  return json;
}

Result<std::vector<HistoryEntry>> history_from_json(const nlohmann::ordered_json& json) {
  if (!json.is_array())
    return fail("the history is not a JSON array");
  std::vector<HistoryEntry> entries;
  entries.reserve(json.size());
  for (std::size_t index = 0; index < json.size(); ++index) {
    auto entry = history_entry_from_json(json[index]);
    if (!entry)
      return fail("entry " + std::to_string(index) + " is unusable", std::move(entry.error()));
    entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace vorla
