#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/state/testing/harness.h"
#include "app/tray/testing/recording_tray.h"
#include "app/updater/updates.h"
#include "tests/tools/update_server.h"

namespace vorla::testing {

// An idle application whose program (version 1.0.0) is installed in a folder of its own
// and looks for updates on a local update host.
class UpdateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_program_folder(program_, "1.0.0");
    h.state->tray.store(tray);
    // Stored, not set: no overlay timer starts, so the clock's sleepers are the test's own.
    h.state->status.store(status::Idle{});
  }

  // The store, with the facility configured as given.
  std::shared_ptr<Updates> make_updates(UpdateFacilityConfig config) {
    return std::make_shared<Updates>(make_update_facility(std::move(config)), "1.0.0");
  }
  std::shared_ptr<Updates> make_updates(const std::string& endpoint) {
    return make_updates(UpdateFacilityConfig{
        .endpoint = endpoint,
        .public_key = server.public_key(),
        .current_version = "1.0.0",
        .program_folder = program_,
    });
  }

  // A program folder for `version`, to publish.
  std::filesystem::path new_program(const std::string& version) {
    const auto folder = programs_ / version;
    test::make_program_folder(folder, version);
    return folder;
  }

  // The payloads of the shell's `name` events.
  std::vector<std::string> events(const std::string& name) const {
    std::vector<std::string> payloads;
    for (const auto& line : h.shell->calls_starting_with(name + " "))
      payloads.push_back(line.substr(name.size() + 1));
    return payloads;
  }

  test::UpdateServer server;
  Harness h;
  std::shared_ptr<RecordingTray> tray = std::make_shared<RecordingTray>();
  test::TempFolder installed_;
  test::TempFolder programs_;
  std::filesystem::path program_ = installed_ / "vorla";
  std::shared_ptr<Updates> updates = make_updates(server.endpoint());
};

}  // namespace vorla::testing
