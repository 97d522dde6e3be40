/*
 * Starts an xterm whose shell writes its window id to one file and then becomes a cat that copies
 * the terminal's input to another. Opening goes step by step: wait for the id, give that window
 * the focus, then type a full stop and see it arrive in the record. After that, reading the text
 * means reading the record again without the probe.
 */
#include "platform/linux/testing/text_window.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/linux/x11_connection.h"

namespace vorla::testing {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(5);
constexpr std::chrono::seconds STOP_GRACE{5};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Polls `ready` until it holds or (in real time) `timeout` has passed.
template <typename Ready>
bool wait_until(Ready ready, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so it is tried at least once even with no time
  // allowed.
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

}  // namespace

Result<TextWindow> TextWindow::open(FakeKeyboard& keyboard, const std::filesystem::path& folder) {
  const auto window_id_file = folder / "window-id";
  const auto record = folder / "typed";
  // Files left by an earlier window in this folder would pass for this one's: an old id would end
  // the wait below at once.
  std::filesystem::remove(window_id_file);
  std::filesystem::remove(record);

  // The terminal in raw mode, so that cat writes each byte as it arrives.
  const std::string shell = "echo $WINDOWID > '" + window_id_file.string() +
                            "'; stty raw -echo; exec cat > '" + record.string() + "'";
  auto terminal = ChildProcess::start(
      {.program = "xterm",
       .arguments = {"-display", DisplayString(keyboard.connection().display()), "-u8", "-geometry",
                     "80x24+0+0", "-xrm",
                     "XTerm*VT100.translations: #override Ctrl<Key>v: insert-selection(CLIPBOARD)",
                     "-e", "sh", "-c", shell},
       .streams = {.errors = STDERR_FILENO}});
  if (!terminal)
    return fail("could not start xterm", std::move(terminal.error()));
  // From here on the window owns the terminal, so the early returns below also stop xterm.
  TextWindow window(std::move(*terminal), record);

  std::string id_text;
  if (!wait_until([&] { return !(id_text = read_file(window_id_file)).empty(); },
                  std::chrono::seconds(10)))
    return fail("xterm did not start");
  // The file may exist before the id is written, which is why an empty one counts as not ready.
  // stoul stops at the newline that echo adds.
  const Window id = std::stoul(id_text);

  Display* display = keyboard.connection().display();
  // X refuses the focus to a window that is not yet viewable, and the id can be known before that.
  // So the request is repeated until a sync reports no error.
  const bool focused = wait_until(
      [&] {
        XSetInputFocus(display, id, RevertToPointerRoot, CurrentTime);
        return keyboard.connection().sync("focus").has_value();
      },
      std::chrono::seconds(10));
  if (!focused)
    return fail("could not focus xterm");

  keyboard.press("period");
  keyboard.release("period");
  if (window.wait_for_text(".") != ".")
    return fail("xterm does not receive keys");
  // The probe's one byte stays in the record, and text() leaves it out from now on.
  window.skipped_ = 1;
  return window;
}

TextWindow::~TextWindow() {
  terminal_.stop(STOP_GRACE);
}

std::string TextWindow::text() const {
  std::string all = read_file(record_);
  // substr throws when it starts past the end, so a record shorter than the probe gives an empty
  // text.
  return all.size() < skipped_ ? std::string() : all.substr(skipped_);
}

std::string TextWindow::wait_for_text(std::string_view expected,
                                      std::chrono::milliseconds timeout) const {
  std::string current;
  // Text longer than expected also ends the wait, since the record only grows: with "ab" expected,
  // "abc" returns at once, while "ax" waits for the timeout.
  wait_until([&] { return (current = text()) == expected || current.size() > expected.size(); },
             timeout);
  return current;
}

}  // namespace vorla::testing
