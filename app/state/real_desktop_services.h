/*
 * Declares the desktop services that act on the real system, for one desktop session fixed at
 * construction. The listener uses that session directly; pasting, copying and the test paste go
 * through one shared SystemPaste.
 */
#pragma once

#include "app/state/services.h"
#include "platform/paste.h"

namespace vorla {

// The system's keyboard, clipboard, sounds and permissions.
class RealDesktopServices final : public DesktopServices {
 public:
  explicit RealDesktopServices(DesktopSession session);

  DesktopSession session() const override { return session_; }
  std::expected<HotkeyListener, HotkeyError> start_listener(Hotkey hotkey) override;
  Result<PasteOutcome> paste_text(const std::string& text, bool restore_clipboard) override;
  Result<void> copy_text(const std::string& text) override;
  void play_cue(Cue cue) override;
  std::optional<bool> accessibility_trusted() override;
  void request_accessibility() override;
  void open_privacy_pane(PrivacyPane pane) override;
  void test_paste(bool restore_clipboard, TaskRunner& runner) override;

 private:
  const DesktopSession session_;
  // Lives as long as the services and is not const, since the paste calls work on this same
  // object.
  SystemPaste paste_;
};

}  // namespace vorla
