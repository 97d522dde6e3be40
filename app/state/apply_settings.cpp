/*
 * Saves the settings first, so a failed save returns before anything else changes, then compares
 * them with the previous ones and acts on the differences that matter.
 */
#include "app/state/apply_settings.h"

#include "app/state/setup.h"

namespace vorla {

Result<void> apply_settings(const std::shared_ptr<AppState>& state, const Settings& settings) {
  auto previous = VORLA_TRY(state->settings.save(settings));

  if (settings.hotkey != previous.hotkey) {
    if (auto listener = state->hotkey_listener.get())
      listener->set(settings.hotkey);
  }
  if (settings.model != previous.model || settings.use_gpu != previous.use_gpu ||
      settings.formatter != previous.formatter) {
    start_setup(state);
  }
  return {};
}

}  // namespace vorla
