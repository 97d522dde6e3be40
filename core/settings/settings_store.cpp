/*
 * Keeps the live settings record and its file in step. A save stages the new file without the
 * lock, installs it and swaps the record under the exclusive lock, and syncs the folder after
 * letting go, so readers do not wait for the staging.
 */
#include "core/settings/settings_store.h"

#include <mutex>
#include <utility>

#include "core/settings/settings_file.h"

namespace vorla {
namespace {

// Whether nothing at all is at `path`: whatever is there, even a damaged file, was the user's.
bool nothing_at(const std::filesystem::path& path) {
  // Links are not followed, so a dangling link counts as something there.
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() ==
         std::filesystem::file_type::not_found;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path path)
    : file_(settings_data_file(std::move(path))),
      settings_(read_settings_file(file_)),
      speech_adaptable_(nothing_at(file_.path())) {}

Settings SettingsStore::current() const {
  std::shared_lock lock(mutex_);
  return settings_;
}

Result<std::optional<Settings>> SettingsStore::adapt_first_start(SpeechModel model, bool use_gpu) {
  Settings adapted;
  std::uint64_t saves = 0;
  {
    std::shared_lock lock(mutex_);
    if (!speech_adaptable_)
      return std::nullopt;
    adapted = settings_;
    // Compared again under the second lock: 1 here and 2 there means that a save came in between
    // and the copy is stale.
    saves = saves_;
  }
  adapted.model = model;
  adapted.use_gpu = use_gpu;
  std::optional<StagedFile> staged;
  if (saves > 0)
    staged.emplace(VORLA_TRY(file_.stage(settings_file_text(adapted))));
  {
    std::unique_lock lock(mutex_);
    // A save in between decides, whatever it changed.
    if (!speech_adaptable_ || saves_ != saves)
      return std::nullopt;
    if (staged)
      VORLA_TRY(file_.install(*staged));
    settings_ = adapted;
  }
  if (staged)
    staged->sync_folder();
  return adapted;
}

Result<Settings> SettingsStore::save(const Settings& settings) {
  const std::string text = VORLA_TRY(savable_settings_text(settings));
  auto staged = VORLA_TRY(file_.stage(text));
  Settings replaced;
  {
    std::unique_lock lock(mutex_);
    VORLA_TRY(file_.install(staged));
    // Must run before the exchange, while settings_ is still the old record. Once false, it stays
    // false.
    speech_adaptable_ = speech_adaptable_ && settings.model == settings_.model &&
                        settings.use_gpu == settings_.use_gpu;
    replaced = std::exchange(settings_, settings);
    ++saves_;
  }
  staged.sync_folder();
  return replaced;
}

}  // namespace vorla
