#pragma once

#include <filesystem>
#include <shared_mutex>

#include "core/settings/settings.h"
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

  // Makes `settings` the file's and the current record, and returns the record it
  // replaced. When the settings may not be saved (see savable_settings_text) or the file
  // cannot be written, the error, and nothing has changed.
  Result<Settings> save(const Settings& settings);

 private:
  mutable std::shared_mutex mutex_;
  DataFile file_;  // its path never changes; the lock guards what install changes
  Settings settings_;
};

}  // namespace vorla
