#include "core/settings/settings_store.h"

#include <mutex>
#include <utility>

#include "core/settings/settings_file.h"

namespace vorla {

SettingsStore::SettingsStore(std::filesystem::path path)
    : file_(settings_data_file(std::move(path))), settings_(read_settings_file(file_)) {}

Settings SettingsStore::current() const {
  std::shared_lock lock(mutex_);
  return settings_;
}

Result<Settings> SettingsStore::save(const Settings& settings) {
  auto staged = VORLA_TRY(file_.stage(settings_file_text(settings)));
  Settings replaced;
  {
    std::unique_lock lock(mutex_);
    VORLA_TRY(file_.install(staged));
    replaced = std::exchange(settings_, settings);
  }
  staged.sync_folder();
  return replaced;
}

}  // namespace vorla
