/*
 * Puts text on the clipboard and types the paste shortcut through a PasteBackend. The overloads
 * that take a SystemPaste fetch its backend and pass it on to those that take a backend, which do
 * the work and can be run with a fake backend and clock. Clipboard failures come back as
 * PasteError, while a shortcut that cannot be typed is an ordinary outcome. The test paste takes
 * the same path later on a task runner, where no caller is left to receive an error, so it is
 * logged.
 */
#include "platform/paste.h"

#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger paste_log{"vorla_platform::paste"};

std::unexpected<PasteError> paste_error(Error error) {
  return std::unexpected(PasteError{std::move(error)});
}

}  // namespace

std::string PasteError::display() const {
  return "Fikk ikke tilgang til utklippstavlen: " + cause.display();
}

std::expected<PasteOutcome, PasteError> paste_text(std::string_view text, bool restore_clipboard,
                                                   SystemPaste& system) {
  // This shared pointer keeps the backend alive during the wait before the restore, even if
  // another call replaces it in `system`.
  auto backend = system.backend();
  if (!backend)
    return paste_error(std::move(backend.error()));
  return paste_text(text, restore_clipboard, **backend, real_clock());
}

std::expected<PasteOutcome, PasteError> paste_text(std::string_view text, bool restore_clipboard,
                                                   PasteBackend& backend, Clock& clock) {
  // Stays empty when no restore is wanted, the read fails or the clipboard holds no plain text;
  // then there is neither wait nor restore. An empty string is still a value and is put back.
  std::optional<std::string> saved;
  if (restore_clipboard) {
    if (auto earlier = backend.read_text())
      saved = std::move(*earlier);
    else
      paste_log->debug("could not read the clipboard; nothing will be restored: {}",
                       earlier.error().display());
  }

  // Must succeed before the shortcut is typed; otherwise the application would paste whatever was
  // on the clipboard before.
  if (auto written = backend.write_text(std::string(text)); !written)
    return paste_error(std::move(written.error()));

  if (auto typed = backend.send_paste_keystroke(); !typed) {
    paste_log->warn("could not type the paste shortcut; the text stays on the clipboard: {}",
                    typed.error().display());
    return PasteOutcome::LeftOnClipboard;
  }

  // The application fetches the text some time after the keystroke, so restoring at once could
  // make it paste the earlier text. A refused restore is reported as an error although the paste
  // itself was typed.
  if (saved) {
    clock.sleep_for(PASTE_RESTORE_DELAY);
    if (auto restored = backend.write_text(std::move(*saved)); !restored)
      return paste_error(std::move(restored.error()));
  }
  return PasteOutcome::Pasted;
}

std::expected<void, PasteError> copy_text(std::string_view text, SystemPaste& system) {
  auto backend = system.backend();
  if (!backend)
    return paste_error(std::move(backend.error()));
  return copy_text(text, **backend);
}

std::expected<void, PasteError> copy_text(std::string_view text, PasteBackend& backend) {
  if (auto written = backend.write_text(std::string(text)); !written)
    return paste_error(std::move(written.error()));
  return {};
}

namespace {

void log_test_paste_failure(const PasteError& error) {
  paste_log->warn("test paste failed: {}", error.display());
}

void start_test_paste(TaskRunner& runner,
                      std::move_only_function<std::expected<PasteOutcome, PasteError>()> paste) {
  const bool queued = runner.post_after(TEST_PASTE_DELAY, [paste = std::move(paste)]() mutable {
    if (auto pasted = paste(); !pasted)
      log_test_paste_failure(pasted.error());
  });
  // The task was not taken and will not run, so its failure is logged here.
  if (!queued)
    log_test_paste_failure(PasteError{Error("the program is quitting")});
}

}  // namespace

void test_paste(bool restore_clipboard, TaskRunner& runner, SystemPaste& system) {
  start_test_paste(runner, [restore_clipboard, &system] {
    return paste_text(TEST_PASTE_TEXT, restore_clipboard, system);
  });
}

// `backend` and `clock` are captured by reference and must outlive the task. The runner's clock
// times the pause before the paste, `clock` the wait before the restore.
void test_paste(bool restore_clipboard, TaskRunner& runner, PasteBackend& backend, Clock& clock) {
  start_test_paste(runner, [restore_clipboard, &backend, &clock] {
    return paste_text(TEST_PASTE_TEXT, restore_clipboard, backend, clock);
  });
}

}  // namespace vorla
