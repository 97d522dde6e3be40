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
  const std::string text = VORLA_TRY(savable_settings_text(settings));
  auto staged = VORLA_TRY(file_.stage(text));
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
