/*
 * Helpers that put a test on either side of the X clipboard. Two of them run xclip, as an owner or
 * as a reader, with a time limit. The third owner is a bare window of our own, which takes the
 * selection and then leaves its requests unanswered. All of them work on the display named by the
 * caller.
 */
#include "platform/linux/testing/clipboard_tools.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "core/util/run_program.h"
#include "platform/linux/x11_connection.h"

namespace vorla::testing {
namespace {

constexpr std::chrono::milliseconds XCLIP_LIMIT = std::chrono::seconds(10);

// The server answers None while no client owns the selection.
bool clipboard_owned(Display* display) {
  return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False)) != None;
}

}  // namespace

Result<void> put_on_clipboard_with_xclip(const std::string& display_name, std::string_view bytes,
                                         std::string_view mime) {
  auto x = VORLA_TRY(X11Connection::open(display_name));
  // Clears the current owner first. Otherwise the wait at the end would be satisfied at once by
  // whoever owned the clipboard before.
  XSetSelectionOwner(x->display(), x->atom("CLIPBOARD"), None, CurrentTime);
  // Xlib buffers requests, so without this the clearing could reach the server after xclip had
  // taken the clipboard, and undo it.
  XSync(x->display(), False);

  // xclip reads the bytes, then leaves a process of its own to serve them.
  const ProgramRun run =
      VORLA_TRY(run_program({.program = "xclip",
                             .arguments = {"-i", "-selection", "clipboard", "-display",
                                           display_name, "-t", std::string(mime)}},
                            {.input = bytes, .time_limit = XCLIP_LIMIT}));
  if (!run.succeeded())
    return fail("xclip " + run.describe());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!clipboard_owned(x->display())) {
    if (std::chrono::steady_clock::now() > deadline)
      return fail("xclip did not take the clipboard");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return {};
}

Result<std::string> clipboard_text_via_xclip(const std::string& display_name) {
  const ProgramRun run =
      VORLA_TRY(run_program({.program = "xclip",
                             .arguments = {"-o", "-selection", "clipboard", "-t", "UTF8_STRING",
                                           "-display", display_name}},
                            {.time_limit = XCLIP_LIMIT}));
  if (!run.succeeded())
    return fail("xclip found no text: " + run.describe());
  return run.output;
}

Result<SilentClipboardOwner> SilentClipboardOwner::claim(const std::string& display_name) {
  auto x = VORLA_TRY(X11Connection::open(display_name));
  Display* display = x->display();
  // A selection is owned through a window. This one is never mapped, so nothing appears on the
  // screen.
  const Window window = XCreateSimpleWindow(display, x->root(), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, x->atom("CLIPBOARD"), window, CurrentTime);
  VORLA_TRY(x->sync("could not take the clipboard"));
  return SilentClipboardOwner(std::move(x));
}

SilentClipboardOwner::SilentClipboardOwner(std::unique_ptr<X11Connection> x) : x_(std::move(x)) {}
// Defaulted here rather than in the header, where X11Connection is only declared: unique_ptr needs
// the complete type to delete it.
SilentClipboardOwner::SilentClipboardOwner(SilentClipboardOwner&&) noexcept = default;
SilentClipboardOwner::~SilentClipboardOwner() = default;

// Events of other types are read and dropped. There is no time limit, so the caller must be sure
// that a request will come.
void SilentClipboardOwner::wait_for_request() {
  XEvent event;
  do {
    XNextEvent(x_->display(), &event);
  } while (event.type != SelectionRequest);
}

}  // namespace vorla::testing
