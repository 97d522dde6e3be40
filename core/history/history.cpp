/*
 * Keeps a list of dictations in memory and writes it to a JSON file after each change. Loading
 * takes the whole file or, if reading fails, starts with an empty list; adding and clearing change
 * the list first and then save all of it. Texts are shortened on the way in, so memory and file
 * hold the same.
 */
#include "core/history/history.h"

#include "core/util/json_text.h"
#include "core/util/log.h"
#include "core/util/unicode.h"

namespace vorla {
namespace {

constinit TargetLogger history_log{"vorla_core::history"};

// As much of `text` as the file writes in MAX_HISTORY_TEXT_BYTES, cut at a character.
std::string kept_text(std::string_view text) {
  const auto fits = [](std::string_view kept) {
    return to_json_string(kept).size() <= MAX_HISTORY_TEXT_BYTES;
  };
  // The plain size is compared first, so an overlong text is not escaped whole just to be refused.
  if (text.size() <= MAX_HISTORY_TEXT_BYTES && fits(text))
    return std::string(text);
  // The most characters that fit with "…" after them: each takes at least a byte, and "…"
  // alone always fits.
  std::size_t low = 0;
  std::size_t high = MAX_HISTORY_TEXT_BYTES;
  while (low < high) {
    // Rounds up so that the range shrinks each time: with low 3 and high 4, rounding down would
    // try 3, keep low at 3 and loop for ever.
    const std::size_t middle = (low + high + 1) / 2;
    if (fits(unicode::shortened(text, middle)))
      low = middle;
    else
      high = middle - 1;
  }
  return unicode::shortened(text, low);
}

}  // namespace

void History::add_entry(HistoryEntry entry) {
  entry.raw = kept_text(entry.raw);
  entry.formatted = kept_text(entry.formatted);
  entries_.insert(entries_.begin(), std::move(entry));
  // A list loaded with 250 entries has 251 here and loses its last 51, the oldest.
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
  DataFile file(std::move(path), MAX_HISTORY_FILE_BYTES);
  auto entries = file.read(history_from_json).value_or(std::vector<HistoryEntry>{});
  return History(std::move(file), std::move(entries));
}

nlohmann::ordered_json history_to_json(const std::vector<HistoryEntry>& entries) {
  // A default-made JSON value is null, so without this an empty history would be written as null
  // instead of [].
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
    // One unusable entry refuses the whole list; the index in the message counts from 0.
    if (!entry)
      return fail("entry " + std::to_string(index) + " is unusable", std::move(entry.error()));
    entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace vorla
