#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/linux/portal/remote_desktop_keyboard.h"
#include "platform/linux/wayland_clipboard.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/paste.h"

namespace vorla {
namespace {

// Ctrl+V through the desktop portal's remote desktop, for compositors where wtype cannot
// type (GNOME, KDE). Connected only once wtype has failed, so that wlroots desktops never
// hear of it, and then kept: its session holds the user's permission to type.
class PortalKeystroke {
 public:
  explicit PortalKeystroke(std::filesystem::path token_file) : token_file_(std::move(token_file)) {}

  Result<void> type() {
    const std::lock_guard lock(mutex_);
    if (!keyboard_) {
      RemoteDesktopKeyboard::Options options;
      options.token_file = token_file_;
      keyboard_ = VORLA_TRY(RemoteDesktopKeyboard::connect(std::move(options)));
    }
    return keyboard_->type_paste_shortcut();
  }

 private:
  const std::filesystem::path token_file_;
  std::mutex mutex_;
  std::unique_ptr<RemoteDesktopKeyboard> keyboard_;
};

Result<std::shared_ptr<PasteBackend>> start_backend(DesktopSession session,
                                                    const std::filesystem::path& token_file) {
  if (session == DesktopSession::Wayland) {
    auto portal = std::make_shared<PortalKeystroke>(token_file);
    auto found = WaylandClipboard::find([portal] { return portal->type(); });
    if (!found)
      return fail("no Wayland clipboard", std::move(found.error()));
    return std::shared_ptr<PasteBackend>(std::move(*found));
  }
  auto started = X11Clipboard::start({});
  if (!started)
    return fail("no X display", std::move(started.error()));
  return std::shared_ptr<PasteBackend>(std::move(*started));
}

}  // namespace

// The clipboard of the session's display.
Result<std::shared_ptr<PasteBackend>> SystemPaste::backend() {
  {
    std::lock_guard lock(mutex_);
    if (backend_ && backend_->alive())
      return backend_;
  }
  // Connecting may take a while, so without the lock.
  auto started = VORLA_TRY(start_backend(session_, remote_desktop_token_));
  std::lock_guard lock(mutex_);
  // Another caller may have started one meanwhile; the first stays.
  if (!backend_ || !backend_->alive())
    backend_ = std::move(started);
  return backend_;
}

}  // namespace vorla
