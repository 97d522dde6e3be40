#include <mutex>

#include "platform/linux/wayland_clipboard.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/paste.h"

namespace vorla {
namespace {

Result<std::shared_ptr<PasteBackend>> start_backend(DesktopSession session) {
  if (session == DesktopSession::Wayland) {
    auto found = WaylandClipboard::find();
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
  auto started = VORLA_TRY(start_backend(session_));
  std::lock_guard lock(mutex_);
  // Another caller may have started one meanwhile; the first stays.
  if (!backend_ || !backend_->alive())
    backend_ = std::move(started);
  return backend_;
}

}  // namespace vorla
