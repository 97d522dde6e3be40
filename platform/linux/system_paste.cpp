#include <mutex>

#include "platform/linux/x11_clipboard.h"
#include "platform/paste.h"

namespace vorla {

// The clipboard on the display of the environment.
Result<std::shared_ptr<PasteBackend>> SystemPaste::backend() {
  {
    std::lock_guard lock(mutex_);
    if (backend_ && backend_->alive())
      return backend_;
  }
  // Connecting may take a while, so without the lock.
  auto started = X11Clipboard::start({});
  if (!started)
    return fail("no X display", std::move(started.error()));
  std::lock_guard lock(mutex_);
  // Another caller may have started one meanwhile; the first stays.
  if (!backend_ || !backend_->alive())
    backend_ = std::move(*started);
  return backend_;
}

}  // namespace vorla
