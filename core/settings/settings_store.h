#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <shared_mutex>
#include <utility>

#include "core/settings/settings.h"
#include "core/settings/speech_model.h"
#include "core/util/data_file.h"
#include "core/util/error.h"

namespace vorla {

// The current settings and their file, kept in step. Readers copy the record under a
// shared lock. A save writes and flushes the new file first, without the lock, and then,
// under the exclusive lock, renames it into place and swaps the record in one step: two
// saves at the same time end with the file and the record holding the same one, the last
// to get the lock.
class SettingsStore {
 public:
  // Reads the settings file (see read_settings_file); creates nothing.
  explicit SettingsStore(std::filesystem::path path);

  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  Settings current() const;

  // Adapts the speech model and the graphics-card switch of a first start to the machine:
  // while there was no settings file at start and no save since has changed either of them
  // (the introduction saves the rest). Until a save, only the record changes; after one, the
  // file is rewritten with it. Returns the adapted record, or none when these two are the
  // user's; an error when the file cannot be written, and then nothing has changed.
  Result<std::optional<Settings>> adapt_first_start(SpeechModel model, bool use_gpu);

  // Makes `settings` the file's and the current record, and returns the record it
  // replaced. When the settings may not be saved (see savable_settings_text) or the file
  // cannot be written, the error, and nothing has changed.
  Result<Settings> save(const Settings& settings);

 private:
  mutable std::shared_mutex mutex_;
  DataFile file_;  // its path never changes; the lock guards what install changes
  Settings settings_;
  // No settings file was there at start, and no save has changed the speech model or the
  // graphics-card switch.
  bool speech_adaptable_;
  std::uint64_t saves_ = 0;  // by this run
};

}  // namespace vorla
