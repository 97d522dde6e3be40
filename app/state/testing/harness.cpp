#include "app/state/testing/harness.h"

#include <unistd.h>

#include <atomic>

namespace vorla::testing {
namespace {

std::filesystem::path fresh_folder() {
  static std::atomic<int> counter{0};
  auto folder = std::filesystem::temp_directory_path() /
                ("vorla-app-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

Harness::Harness(FakeCaptureHost::Setup microphone_setup,
                 std::shared_ptr<SetupServices> setup_services)
    : folder(fresh_folder()),
      microphone(std::make_shared<FakeCaptureHost>(std::move(microphone_setup))) {
  const AppPaths paths = AppPaths::inside(folder);
  state = std::make_shared<AppState>(AppStateParts{
      .shell = shell,
      .audio = spawn_audio_thread(microphone),
      .paths = paths,
      .setup_services = setup_services ? std::move(setup_services) : setup,
      .desktop = desktop,
      .clock = clock_owner,
  });
}

Harness::~Harness() {
  // Let the timers and pumps that still wait on the clock run out; the state keeps the
  // clock alive for any that start later.
  state->status.store(status::Idle{});
  for (int round = 0; round < 10 && !clock.wait_until_no_sleepers(std::chrono::milliseconds(20));
       ++round) {
    clock.advance(std::chrono::hours(1));
  }
  std::filesystem::remove_all(folder);
}

FakeCaptureHost::Setup Harness::one_second_of_speech() {
  FakeCaptureHost::Setup setup;
  setup.scripts = {{std::vector<float>(48000, 0.25f)}};
  return setup;
}

std::vector<std::string> status_payloads(const std::vector<std::string>& lines) {
  std::vector<std::string> payloads;
  for (const auto& line : lines) {
    if (line.starts_with("status "))
      payloads.push_back(line.substr(7));
  }
  return payloads;
}

bool last_status_is(const std::vector<std::string>& lines, std::string_view json) {
  const auto payloads = status_payloads(lines);
  return !payloads.empty() && payloads.back() == json;
}

std::vector<std::string> Harness::statuses() const {
  return status_payloads(shell->calls());
}

}  // namespace vorla::testing
