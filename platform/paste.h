#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/clock.h"
#include "core/util/error.h"
#include "core/util/task_runner.h"
#include "platform/desktop_session.h"

namespace vorla {

// How long the pasted text stays on the clipboard before the earlier text comes back.
inline constexpr std::chrono::milliseconds PASTE_RESTORE_DELAY{600};
// The pause before a test paste, in which the user clicks into a text field.
inline constexpr std::chrono::seconds TEST_PASTE_DELAY{3};
inline constexpr std::string_view TEST_PASTE_TEXT = "Hei fra Vorla. Innliming fungerer.";

// The clipboard could not be used; `cause` says why, in English.
struct PasteError {
  Error cause;

  // "Fikk ikke tilgang til utklippstavlen: " and the cause.
  std::string display() const;
};

// Where the text of a paste ended up.
enum class PasteOutcome {
  // The shortcut was typed into the focused application.
  Pasted,
  // Nothing could be typed, so the text stays on the clipboard for the user to paste.
  LeftOnClipboard,
};

// The system's clipboard and paste keystroke, as the paste operations need them.
class PasteBackend {
 public:
  virtual ~PasteBackend() = default;

  // The clipboard's plain text; empty when it holds none (an image, files, nothing).
  virtual Result<std::optional<std::string>> read_text() = 0;
  // Puts `text` on the clipboard as plain text.
  virtual Result<void> write_text(std::string text) = 0;
  // Types the paste shortcut into the focused application, marked as our own keystroke.
  virtual Result<void> send_paste_keystroke() = 0;
  // False once the backend can do nothing more (on Linux: its display has gone away).
  virtual bool alive() const { return true; }
};

// The user's clipboard and keyboard on this system, made on first use and made again once
// the one before is no longer alive. Whatever the backend runs ends once this and every
// holder of the backend are gone.
class SystemPaste {
 public:
  // `remote_desktop_token`: where a Wayland desktop's permission to type the paste shortcut
  // through its portal is kept between runs; empty: not kept, so asked for in every run.
  SystemPaste(DesktopSession session, std::filesystem::path remote_desktop_token)
      : session_(session), remote_desktop_token_(std::move(remote_desktop_token)) {}

  // Fails while there is no clipboard (on Linux: no display, or the session's clipboard
  // programs are missing); a later call tries again.
  Result<std::shared_ptr<PasteBackend>> backend();

 private:
  const DesktopSession session_;
  const std::filesystem::path remote_desktop_token_;
  std::mutex mutex_;
  std::shared_ptr<PasteBackend> backend_;
};

// Puts `text` on the clipboard and types the paste shortcut. With `restore_clipboard`,
// the clipboard's earlier plain text comes back PASTE_RESTORE_DELAY later; the call
// blocks until then. When the shortcut cannot be typed nothing is restored, so that the
// text is not lost: it stays on the clipboard.
std::expected<PasteOutcome, PasteError> paste_text(std::string_view text, bool restore_clipboard,
                                                   SystemPaste& system);
std::expected<PasteOutcome, PasteError> paste_text(std::string_view text, bool restore_clipboard,
                                                   PasteBackend& backend, Clock& clock);

// Puts `text` on the clipboard; nothing is typed.
std::expected<void, PasteError> copy_text(std::string_view text, SystemPaste& system);
std::expected<void, PasteError> copy_text(std::string_view text, PasteBackend& backend);

// Pastes TEST_PASTE_TEXT on `runner` once TEST_PASTE_DELAY has passed on the runner's
// clock; returns at once. A failure is only logged. `system` must outlive the runner's
// tasks.
void test_paste(bool restore_clipboard, TaskRunner& runner, SystemPaste& system);
void test_paste(bool restore_clipboard, TaskRunner& runner, PasteBackend& backend, Clock& clock);

}  // namespace vorla
