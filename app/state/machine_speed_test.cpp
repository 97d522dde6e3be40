/*
 * Runs the whole setup against scripted services and checks when the machine is measured and what
 * follows from it. The harness supplies the machine description and the speed, counts the
 * measurements, and records setup work in `log` and window events in `shell`. The cases cover a
 * first start, settings the user has saved, a measurement that is reused or outdated, and one that
 * fails.
 */
#include "app/state/machine_speed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/state/setup.h"
#include "app/state/testing/harness.h"
#include "core/settings/settings.h"
#include "core/util/json_text.h"
#include "core/util/testing/log_capture.h"

namespace vorla {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::Harness;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A machine on which only the small model answers within four seconds, and whose graphics
// card is slower than its processor.
const MachineSpeed kSlowMachine{.processor = {300.0, 15.0}, .graphics = DeviceSpeed{900.0, 60.0}};

// The device name and the speed are set together, so the machine described and the one measured
// both have a graphics card.
void give_a_slow_machine(Harness& h) {
  h.setup->machine.graphics_device = "Slow GPU";
  h.setup->speed = kSlowMachine;
}

// The space after the name keeps an event whose name merely begins with `name` out of the result.
std::vector<std::string> events(const Harness& h, std::string_view name) {
  return h.shell->calls_starting_with(std::string(name) + " ");
}

TEST(MachineSpeedTest, AFirstStartOnASlowMachineStartsWithTheSmallModelOnTheProcessor) {
  Harness h;
  give_a_slow_machine(h);
  run_setup(h.state);

  // The complete log: the small model is the only one fetched, and it is loaded without the
  // graphics card although the machine has one.
  EXPECT_THAT(h.log->lines(),
              ElementsAre("ensure speech models small",
                          "load ggml-nb-whisper-small-q5_0.bin ggml-silero-v5.1.2.bin gpu=false"));
  EXPECT_EQ(h.setup->speed_measurements.load(), 1);
  const Settings settings = h.state->settings.current();
  EXPECT_EQ(settings.model, SpeechModel::Small);
  EXPECT_FALSE(settings.use_gpu);
  // The window learns both; no settings file is written for it.
  EXPECT_THAT(events(h, "settings"),
              ElementsAre("settings " + to_compact_json(settings_to_json(settings))));
  EXPECT_THAT(events(h, "speed_estimates"),
              ElementsAre(StartsWith(R"(speed_estimates {"graphics_slower":true,"models":[)")));
  EXPECT_FALSE(std::filesystem::exists(h.state->paths.settings_file));
  // The record pairs the speed with the machine it was measured on, which is what a later start
  // compares.
  EXPECT_EQ(h.state->speed.current(), (SpeedRecord{h.setup->machine, kSlowMachine}));
}

TEST(MachineSpeedTest, AModelTheUserChoseIsNeverAdapted) {
  Harness h;
  give_a_slow_machine(h);
  Settings chosen;
  chosen.model = SpeechModel::Medium;
  // Saving before setup is what makes this differ from a first start; the slow machine would
  // otherwise get the small model.
  ASSERT_TRUE(h.state->settings.save(chosen));
  run_setup(h.state);

  EXPECT_THAT(h.log->lines(), Contains("ensure speech models medium"));
  EXPECT_EQ(h.state->settings.current(), chosen);
  EXPECT_THAT(events(h, "settings"), IsEmpty());
  // The measurement still takes place and reaches the window; only the settings stay untouched.
  EXPECT_THAT(events(h, "speed_estimates"), ElementsAre(StartsWith("speed_estimates ")));
}

// Each thing the measurement depends on, changed: the machine is measured again.
TEST(MachineSpeedTest, AKeptMeasurementServesUntilWhatItDependsOnChanges) {
  const std::function<void(SpeedDependencies&)> changes[] = {
      [](SpeedDependencies& d) { d.version = "1.0.1"; },
      [](SpeedDependencies& d) { d.processor = "Another processor"; },
      [](SpeedDependencies& d) { d.processors = 8; },
      [](SpeedDependencies& d) { d.graphics_device = "A new GPU"; },
  };
  // A fresh harness for each change, so every round starts with no kept measurement and a count of
  // zero.
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    Harness h;
    run_setup(h.state);
    // The second run finds the machine unchanged: the count stays at 1 and no second event is
    // sent.
    run_setup(h.state);
    EXPECT_EQ(h.setup->speed_measurements.load(), 1);
    EXPECT_THAT(events(h, "speed_estimates"), ElementsAre(StartsWith("speed_estimates ")));

    changes[i](h.setup->machine);
    // With a graphics device present, the scripted speed gets a graphics part too, so that it fits
    // the machine it is recorded for.
    if (h.setup->machine.graphics_device)
      h.setup->speed = MachineSpeed{{1.0, 0.1}, DeviceSpeed{2.0, 0.2}};
    run_setup(h.state);
    EXPECT_EQ(h.setup->speed_measurements.load(), 2);
    EXPECT_EQ(h.state->speed.current()->measured_on, h.setup->machine);
    // One event from the first run and one from the third, none from the second.
    EXPECT_EQ(events(h, "speed_estimates").size(), 2u);
  }
}

TEST(MachineSpeedTest, AFailedMeasurementLeavesTheDefaultsAndSetupGoesOn) {
  testing::LogCapture log;
  Harness h;
  h.setup->speed = fail("the probe's encoder failed");
  run_setup(h.state);

  EXPECT_THAT(log.text(), HasSubstr("could not measure this machine's speech speed: the probe's "
                                    "encoder failed"));
  EXPECT_EQ(h.state->settings.current(), Settings{});
  // Nothing is kept after a failure, so there is no record for a later start to reuse.
  EXPECT_EQ(h.state->speed.current(), std::nullopt);
  EXPECT_THAT(events(h, "speed_estimates"), IsEmpty());
  // Setup still ends idle: a missing speed does not stop the speech model from being made ready.
  EXPECT_TRUE(testing::last_status_is(h.shell->calls(), R"({"kind":"idle"})"));
}

}  // namespace
}  // namespace vorla
