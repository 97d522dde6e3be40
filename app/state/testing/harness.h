#pragma once

#include <filesystem>
#include <memory>

#include "app/state/app_state.h"
#include "app/state/testing/fake_services.h"
#include "app/state/testing/fake_shell.h"
#include "core/audio/testing/fake_capture_host.h"
#include "core/util/clock.h"

namespace vorla::testing {

// The payloads of the status events among a shell's recorded lines.
std::vector<std::string> status_payloads(const std::vector<std::string>& lines);
// Whether the latest status event among the lines carries `json`.
bool last_status_is(const std::vector<std::string>& lines, std::string_view json);

// An AppState wired to fakes: a recording shell, scripted setup work, a fake desktop, an
// in-memory microphone, a manual clock and a scratch data folder.
struct Harness {
  // The state's setup work is `setup_services` when given, else the scripted `setup`.
  explicit Harness(FakeCaptureHost::Setup microphone = one_second_of_speech(),
                   std::shared_ptr<SetupServices> setup_services = nullptr);
  ~Harness();

  // A microphone that delivers one second of 48 kHz mono, then nothing.
  static FakeCaptureHost::Setup one_second_of_speech();

  // Blocks until the state's timers have run every task that is due by the clock now.
  bool finish_due_timers();

  // The status events so far, as their JSON.
  std::vector<std::string> statuses() const;

  // Sends `event` as the command line would, once the hotkey thread serves commands
  // (waits up to 10 s, real time, for that).
  bool send_command(HotkeyEvent event) const;

  std::filesystem::path folder;
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  std::shared_ptr<FakeSetupServices> setup = std::make_shared<FakeSetupServices>(log);
  std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>(log);
  std::shared_ptr<FakeCaptureHost> microphone;
  std::shared_ptr<ManualClock> clock_owner = std::make_shared<ManualClock>();
  ManualClock& clock = *clock_owner;
  std::shared_ptr<AppState> state;
};

}  // namespace vorla::testing
