/*
 * Connects the DesktopServices interface to the platform functions, adding the session or the
 * paste state where a call needs it. Paste and copy failures pass through as_result, which turns
 * them into the general Error type. The calls are written with `vorla::` because the bare name
 * would find the member function of the same name instead.
 */
#include "app/state/real_desktop_services.h"

#include "app/state/data_folder.h"
#include "platform/permissions.h"

namespace vorla {
namespace {

// Empty without a data folder: the desktop's permission to type then lasts one run.
std::filesystem::path remote_desktop_token_file() {
  auto folder = data_folder_location(process_env);
  return folder ? *folder / "remote_desktop_token" : std::filesystem::path();
}

// Moves the PasteError into an Error, so the original stays with it. The void case needs its own
// branch, as there is no value to move out.
template <typename T>
Result<T> as_result(std::expected<T, PasteError> outcome) {
  if (!outcome)
    return std::unexpected(Error::carrying(std::move(outcome.error())));
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(outcome).value();
}

}  // namespace

// paste_ receives the token file's path once, here; an empty path means there is no data folder to
// keep it in.
RealDesktopServices::RealDesktopServices(DesktopSession session)
    : session_(session), paste_(session, remote_desktop_token_file()) {}

std::expected<HotkeyListener, HotkeyError> RealDesktopServices::start_listener(Hotkey hotkey) {
  return vorla::start_listener(hotkey, session_);
}

Result<PasteOutcome> RealDesktopServices::paste_text(const std::string& text,
                                                     bool restore_clipboard) {
  return as_result(vorla::paste_text(text, restore_clipboard, paste_));
}

Result<void> RealDesktopServices::copy_text(const std::string& text) {
  return as_result(vorla::copy_text(text, paste_));
}

void RealDesktopServices::play_cue(Cue cue) {
  vorla::play_cue(cue);
}

std::optional<bool> RealDesktopServices::accessibility_trusted() {
  return is_accessibility_trusted();
}

void RealDesktopServices::request_accessibility() {
  vorla::request_accessibility();
}

void RealDesktopServices::open_privacy_pane(PrivacyPane pane) {
  vorla::open_privacy_pane(pane);
}

void RealDesktopServices::test_paste(bool restore_clipboard, TaskRunner& runner) {
  vorla::test_paste(restore_clipboard, runner, paste_);
}

}  // namespace vorla
