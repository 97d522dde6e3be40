// How fast the desktop services answer: a key press until the hotkey listener reports
// Pressed, and paste_text until the text stands in a real terminal window. Each runs
// beside a peer on the same private X server: a bare XInput2 client for the key, and
// xdotool (typing, or xclip with Ctrl+V) for the paste. Every figure is the median of 50.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/raw_key_peer.h"
#include "core/util/log.h"
#include "core/util/run_program.h"
#include "platform/key_tap.h"
#include "platform/linux/testing/clipboard_tools.h"
#include "platform/linux/testing/fake_keyboard.h"
#include "platform/linux/testing/text_window.h"
#include "platform/linux/testing/xvfb.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_key_tap.h"

namespace vorla {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 50;

// One private X server with a focused terminal, a listener and our clipboard, for all runs.
struct Desktop {
  Desktop()
      : server(*testing::XvfbServer::start()),
        keyboard(*testing::FakeKeyboard::open(server.display_name())),
        folder(std::filesystem::temp_directory_path() /
               ("vorla-latency-" + std::to_string(getpid()))),
        window((std::filesystem::create_directories(folder),
                *testing::TextWindow::open(keyboard, folder))),
        listener(*start_listener(Hotkey::RightControl, x11_key_tap(server.display_name()))),
        clipboard(std::move(*X11Clipboard::start(server.display_name()))) {}
  // Ends the server first and waits for the listener and the clipboard to notice, so
  // that nothing of theirs still runs, or logs, while the program exits.
  ~Desktop() {
    server.stop();
    while (listener.events().recv()) {
    }
    while (clipboard->alive())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::filesystem::remove_all(folder);
  }

  // Waits, polling finely, until the window holds `size` bytes.
  void wait_for_window_size(std::size_t size) const {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (window.text().size() < size && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
  }

  testing::XvfbServer server;
  testing::FakeKeyboard keyboard;
  std::filesystem::path folder;
  testing::TextWindow window;
  HotkeyListener listener;
  std::unique_ptr<X11Clipboard> clipboard;
};

Desktop& desktop() {
  // Logging first, so that it outlives the desktop, whose threads log as they end.
  [[maybe_unused]] static const bool logging = (configure_logging_from_environment(), true);
  static Desktop desktop;
  return desktop;
}

void set_seconds(benchmark::State& state, Clock::time_point start) {
  state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
}

void BM_KeyPressToPressed_VorlaListener(benchmark::State& state) {
  Desktop& d = desktop();
  for (auto _ : state) {
    const auto start = Clock::now();
    d.keyboard.press("Control_R");
    const auto event = d.listener.events().recv();
    set_seconds(state, start);
    d.keyboard.release("Control_R");
    if (event != HotkeyEvent::Pressed || d.listener.events().recv() != HotkeyEvent::Released)
      state.SkipWithError("unexpected hotkey event");
  }
}

void BM_KeyPressToPressed_BareXInput2(benchmark::State& state) {
  Desktop& d = desktop();
  auto peer = bench::RawKeyPeer::open(d.server.display_name());
  for (auto _ : state) {
    peer->drain();
    const auto start = Clock::now();
    d.keyboard.press("Control_R");
    peer->wait_for_press();
    set_seconds(state, start);
    d.keyboard.release("Control_R");
    d.listener.events().recv();
    d.listener.events().recv();
  }
}

// Each paste adds a distinct word; the window's size says when it has arrived.
template <typename Paste>
void measure_paste(benchmark::State& state, Paste paste) {
  Desktop& d = desktop();
  int run = 0;
  for (auto _ : state) {
    const std::string text = "ord" + std::to_string(run++) + ";";
    const std::size_t expected = d.window.text().size() + text.size();
    const auto start = Clock::now();
    if (!paste(d, text))
      state.SkipWithError("paste failed");
    d.wait_for_window_size(expected);
    set_seconds(state, start);
  }
}

void BM_PasteToWindow_PasteText(benchmark::State& state) {
  measure_paste(state, [](Desktop& d, const std::string& text) {
    return paste_text(text, false, *d.clipboard, real_clock()).has_value();
  });
}

// Runs xdotool on the private display to its end: whether it succeeded.
bool run_xdotool(const std::string& display, std::vector<std::string> arguments) {
  auto run = run_program({.program = "xdotool",
                          .arguments = std::move(arguments),
                          .environment = {{"DISPLAY", display}}},
                         {.time_limit = std::chrono::seconds(10)});
  return run && run->succeeded();
}

void BM_PasteToWindow_XdotoolType(benchmark::State& state) {
  measure_paste(state, [](Desktop& d, const std::string& text) {
    return run_xdotool(d.server.display_name(), {"type", "--delay", "0", text});
  });
}

void BM_PasteToWindow_XclipAndCtrlV(benchmark::State& state) {
  measure_paste(state, [](Desktop& d, const std::string& text) {
    const std::string& display = d.server.display_name();
    return testing::put_on_clipboard_with_xclip(display, text).has_value() &&
           run_xdotool(display, {"key", "ctrl+v"});
  });
}

#define LATENCY(name) \
  BENCHMARK(name)->Iterations(1)->Repetitions(kRuns)->UseManualTime()->ReportAggregatesOnly(true)

LATENCY(BM_KeyPressToPressed_VorlaListener)->Unit(benchmark::kMicrosecond);
LATENCY(BM_KeyPressToPressed_BareXInput2)->Unit(benchmark::kMicrosecond);
LATENCY(BM_PasteToWindow_PasteText)->Unit(benchmark::kMillisecond);
LATENCY(BM_PasteToWindow_XdotoolType)->Unit(benchmark::kMillisecond);
LATENCY(BM_PasteToWindow_XclipAndCtrlV)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorla
