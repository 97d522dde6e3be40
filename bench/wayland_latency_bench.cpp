// How fast the Wayland paths answer, each beside a peer in the same run:
// - the portal's Activated until the hotkey listener reports Pressed, beside a bare sd-bus
//   client of the same signal (both timed from asking the mocked portal to emit it);
// - `vorla press` reaching the hotkey thread through the control socket, beside a bare
//   round trip on a Unix socket; and what claiming the socket adds to every start;
// - paste_text until the text stands in a real Wayland window (foot on headless sway),
//   beside wtype typing the text itself.
// Every figure is the median of 50.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/control/control_socket.h"
#include "core/util/channel.h"
#include "core/util/executable_search.h"
#include "core/util/file_descriptor.h"
#include "core/util/run_program.h"
#include "platform/linux/portal/dbus_connection.h"
#include "platform/linux/portal/global_shortcuts.h"
#include "platform/linux/portal/testing/portal_bus.h"
#include "platform/linux/testing/wayland_session.h"
#include "platform/linux/wayland_clipboard.h"

namespace vorla {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 50;

void set_seconds(benchmark::State& state, Clock::time_point start) {
  state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
}

std::filesystem::path scratch_folder(const std::string& name) {
  auto folder = std::filesystem::temp_directory_path() /
                ("vorla-bench-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  return folder;
}

// --- the portal's global shortcut ------------------------------------------------------

struct Portal {
  Portal()
      : bus(*testing::PrivateBus::start()),
        mock(*testing::PortalMock::start(*bus)),
        listener(*start_portal_listener(Hotkey::FnSpace, {.bus_address = bus->address()})),
        session(mock->sessions().front()) {}

  std::unique_ptr<testing::PrivateBus> bus;
  std::unique_ptr<testing::PortalMock> mock;
  HotkeyListener listener;
  std::string session;
};

Portal& portal() {
  static Portal portal;
  return portal;
}

void BM_ActivatedToPressed_PortalListener(benchmark::State& state) {
  Portal& p = portal();
  for (auto _ : state) {
    const auto start = Clock::now();
    p.mock->activate(p.session);
    if (p.listener.events().recv() != HotkeyEvent::Pressed)
      state.SkipWithError("no Pressed");
    set_seconds(state, start);
    p.mock->deactivate(p.session);
    p.listener.events().recv();
  }
}

int count_signal(sd_bus_message*, void* count, sd_bus_error*) {
  ++*static_cast<int*>(count);
  return 0;
}

void BM_ActivatedToPressed_BareSdBus(benchmark::State& state) {
  Portal& p = portal();
  std::stop_source stop;
  auto connection =
      DbusConnection::open(p.bus->address(), stop.get_token(), std::chrono::seconds(5));
  if (!connection) {
    state.SkipWithError(connection.error().display().c_str());
    return;
  }
  int activated = 0;
  sd_bus_slot* slot = nullptr;
  sd_bus_match_signal(connection->get(), &slot, nullptr, "/org/freedesktop/portal/desktop",
                      "org.freedesktop.portal.GlobalShortcuts", "Activated", count_signal,
                      &activated);
  const BusSlot match(slot);
  for (auto _ : state) {
    const int before = activated;
    const auto start = Clock::now();
    p.mock->activate(p.session);
    if (!connection->dispatch_until([&] { return activated > before; }))
      state.SkipWithError("no Activated");
    set_seconds(state, start);
    p.mock->deactivate(p.session);
    p.listener.events().recv();  // the listener's own Pressed and Released
    p.listener.events().recv();
  }
}

// --- the command line's press ----------------------------------------------------------

void BM_CommandToHotkeyThread_ControlSocket(benchmark::State& state) {
  const auto runtime = scratch_folder("control");
  auto instance = ControlInstance::claim(runtime / "no.ravo.vorla");
  auto [sender, events] = make_channel<HotkeyEvent>();
  auto serving = instance->serve([sender](ControlCommand) -> Result<void> {
    sender.send(HotkeyEvent::Pressed);
    return {};
  });
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!send_control_command(runtime / "no.ravo.vorla", ControlCommand::Press) || !events.recv())
      state.SkipWithError("the command did not arrive");
    set_seconds(state, start);
  }
  serving->reset();
  std::filesystem::remove_all(runtime);
}

// A server that answers every line with "ok", and a client that connects, says one line and
// reads the answer: the floor under any command socket.
void BM_CommandToHotkeyThread_BareUnixSocket(benchmark::State& state) {
  const auto folder = scratch_folder("socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / "socket").string();
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const UniqueFd listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  listen(listening.get(), 8);
  std::jthread server([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      const UniqueFd connection(accept(listening.get(), nullptr, nullptr));
      char line[16];
      if (connection && read(connection.get(), line, sizeof line) > 0)
        write_all(connection.get(), "ok\n");
    }
  });
  for (auto _ : state) {
    const auto start = Clock::now();
    const UniqueFd client(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    char answer[8];
    if (connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !write_all(client.get(), "press\n") || read(client.get(), answer, sizeof answer) <= 0)
      state.SkipWithError("no answer");
    set_seconds(state, start);
  }
  server.request_stop();
  shutdown(listening.get(), SHUT_RDWR);
  server.join();
  std::filesystem::remove_all(folder);
}

// What every start pays for being the one running program: the folder, the lock and the
// socket.
void BM_ClaimSingleInstance(benchmark::State& state) {
  const auto runtime = scratch_folder("claim");
  for (auto _ : state) {
    const auto start = Clock::now();
    auto instance = ControlInstance::claim(runtime / "no.ravo.vorla");
    set_seconds(state, start);
    if (!instance)
      state.SkipWithError("could not claim");
  }
  std::filesystem::remove_all(runtime);
}

// --- the paste on sway -----------------------------------------------------------------

// Headless sway with a virtual keyboard kept on the seat, and foot writing what it gets
// into a file; the programs this process runs reach the session through the environment.
struct Sway {
  Sway()
      : session(*testing::WaylandSession::start(testing::WaylandSession::Compositor::Sway)),
        folder(scratch_folder("paste")),
        typed(folder / "typed") {
    setenv("WAYLAND_DISPLAY", session->wayland_display().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", session->runtime_dir().c_str(), 1);
    std::ofstream(folder / "foot.ini") << "[key-bindings]\nclipboard-paste=Control+v\n";
    (void)session->launch({"wtype", "-s", "4000000"});
    (void)session->launch({"foot", "--config=" + (folder / "foot.ini").string(), "sh", "-c",
                           "stty raw -echo; exec cat > '" + typed.string() + "'"});
    while (!std::filesystem::exists(typed))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window takes the focus
    clipboard = std::move(*WaylandClipboard::find());
  }
  ~Sway() { std::filesystem::remove_all(folder); }

  std::size_t typed_size() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(typed, error);
    return error ? 0 : size;
  }

  std::unique_ptr<testing::WaylandSession> session;
  std::filesystem::path folder;
  std::filesystem::path typed;
  std::unique_ptr<WaylandClipboard> clipboard;
};

Sway& sway() {
  static Sway sway;
  return sway;
}

template <typename Paste>
void measure_paste(benchmark::State& state, Paste paste) {
  Sway& s = sway();
  int run = 0;
  for (auto _ : state) {
    const std::string text = "ord" + std::to_string(run++) + ";";
    const std::size_t expected = s.typed_size() + text.size();
    const auto start = Clock::now();
    if (!paste(s, text)) {
      state.SkipWithError("paste failed");
      break;
    }
    const auto give_up = start + std::chrono::seconds(5);
    while (s.typed_size() < expected && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (s.typed_size() < expected) {
      state.SkipWithError("the text did not arrive");
      break;
    }
    set_seconds(state, start);
  }
}

void BM_PasteToWindow_WaylandPasteText(benchmark::State& state) {
  measure_paste(state, [](Sway& s, const std::string& text) {
    return paste_text(text, false, *s.clipboard, real_clock()).has_value();
  });
}

void BM_PasteToWindow_WtypeTypesTheText(benchmark::State& state) {
  static const auto wtype = find_on_path("wtype");
  measure_paste(state, [](Sway&, const std::string& text) {
    auto typed = run_program({.program = *wtype, .arguments = {"--", text}}, {});
    return typed && typed->succeeded();
  });
}

#define LATENCY(name) \
  BENCHMARK(name)->Iterations(1)->Repetitions(kRuns)->UseManualTime()->ReportAggregatesOnly(true)

LATENCY(BM_ActivatedToPressed_PortalListener)->Unit(benchmark::kMicrosecond);
LATENCY(BM_ActivatedToPressed_BareSdBus)->Unit(benchmark::kMicrosecond);
LATENCY(BM_CommandToHotkeyThread_ControlSocket)->Unit(benchmark::kMicrosecond);
LATENCY(BM_CommandToHotkeyThread_BareUnixSocket)->Unit(benchmark::kMicrosecond);
LATENCY(BM_ClaimSingleInstance)->Unit(benchmark::kMicrosecond);
LATENCY(BM_PasteToWindow_WaylandPasteText)->Unit(benchmark::kMillisecond);
LATENCY(BM_PasteToWindow_WtypeTypesTheText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorla
