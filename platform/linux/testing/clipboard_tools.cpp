#include "platform/linux/testing/clipboard_tools.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/linux/x11_connection.h"

namespace vorla::testing {
namespace {

bool clipboard_owned(Display* display) {
  return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False)) != None;
}

}  // namespace

Result<void> put_on_clipboard_with_xclip(const std::string& display_name, std::string_view bytes,
                                         std::string_view mime) {
  auto x = VORLA_TRY(X11Connection::open(display_name));
  const auto file =
      std::filesystem::temp_directory_path() / ("vorla-xclip-" + std::to_string(getpid()) + ".in");
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
  XSetSelectionOwner(x->display(), x->atom("CLIPBOARD"), None, CurrentTime);
  XSync(x->display(), False);

  const std::string command = "xclip -i -selection clipboard -display " + display_name + " -t " +
                              std::string(mime) + " '" + file.string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (status != 0)
    return fail("xclip failed: " + command);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!clipboard_owned(x->display())) {
    if (std::chrono::steady_clock::now() > deadline)
      return fail("xclip did not take the clipboard");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::filesystem::remove(file);
  return {};
}

Result<std::string> clipboard_text_via_xclip(const std::string& display_name) {
  const std::string command =
      "xclip -o -selection clipboard -t UTF8_STRING -display " + display_name + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return fail("could not run xclip");
  std::string text;
  char buffer[65536];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    text.append(buffer, got);
  if (pclose(pipe) != 0)
    return fail("xclip found no text");
  return text;
}

Result<SilentClipboardOwner> SilentClipboardOwner::claim(const std::string& display_name) {
  auto x = VORLA_TRY(X11Connection::open(display_name));
  Display* display = x->display();
  const Window window = XCreateSimpleWindow(display, x->root(), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, x->atom("CLIPBOARD"), window, CurrentTime);
  VORLA_TRY(x->sync("could not take the clipboard"));
  return SilentClipboardOwner(std::move(x));
}

SilentClipboardOwner::SilentClipboardOwner(std::unique_ptr<X11Connection> x) : x_(std::move(x)) {}
SilentClipboardOwner::SilentClipboardOwner(SilentClipboardOwner&&) noexcept = default;
SilentClipboardOwner::~SilentClipboardOwner() = default;

void SilentClipboardOwner::wait_for_request() {
  XEvent event;
  do {
    XNextEvent(x_->display(), &event);
  } while (event.type != SelectionRequest);
}

}  // namespace vorla::testing
