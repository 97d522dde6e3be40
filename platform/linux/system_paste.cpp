#include <mutex>

#include "platform/linux/x11_clipboard.h"
#include "platform/paste.h"

namespace vorla {

// One clipboard for the process, on the display of the environment; made again when its
// display has gone away, or was not there yet.
Result<std::shared_ptr<PasteBackend>> system_paste_backend() {
  static std::mutex mutex;
  static std::shared_ptr<X11Clipboard> clipboard;
  {
    std::lock_guard lock(mutex);
    if (clipboard && clipboard->alive())
      return clipboard;
  }
  auto started = X11Clipboard::start({});
  if (!started)
    return fail("no X display", std::move(started.error()));
  std::lock_guard lock(mutex);
  // Another caller may have started one meanwhile; the first stays.
  if (!clipboard || !clipboard->alive())
    clipboard = std::move(*started);
  return clipboard;
}

}  // namespace vorla
