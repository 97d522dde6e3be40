#include "core/speed/speed_estimate.h"

#include <gtest/gtest.h>

#include "core/util/json_text.h"

namespace vorla {
namespace {

// A processor's probe figures as measured on a two-core laptop, and a graphics card's. The
// expected waits scale the probe's window (one block, a third of the window) by each
// model's encoder work (small 34.6 times, medium 115.5, large 231.9), and its decoder step
// by each model's step (3.41, 9.81 and 18.9 times), over 48 steps.
TEST(SpeedEstimateTest, EachModelsWaitOnEachDevice) {
  const MachineSpeed machine{.processor = {167.0, 8.6}, .graphics = DeviceSpeed{20.0, 2.5}};
  const struct {
    SpeechModel model;
    double processor_ms;
    double graphics_ms;
  } cases[] = {
      {SpeechModel::Large, 46520.5, 6904.7},
      {SpeechModel::Medium, 23331.8, 3486.3},
      {SpeechModel::Small, 7191.1, 1101.8},
  };
  const SpeedEstimates estimates = estimate_speeds(machine);
  ASSERT_EQ(estimates.models.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(speech_model_id(cases[i].model));
    const ModelEstimate& estimate = estimates.models[i];
    EXPECT_EQ(estimate.model, cases[i].model);
    EXPECT_NEAR(estimate.processor_ms, cases[i].processor_ms, 0.1);
    ASSERT_TRUE(estimate.graphics_ms);
    EXPECT_NEAR(*estimate.graphics_ms, cases[i].graphics_ms, 0.1);
    EXPECT_EQ(expected_wait_ms(estimate, true), *estimate.graphics_ms);
    EXPECT_EQ(expected_wait_ms(estimate, false), estimate.processor_ms);
  }
  EXPECT_FALSE(estimates.graphics_slower);
}

TEST(SpeedEstimateTest, TheGraphicsCardIsSlowerOnlyWhenItIsSlowerWithEveryModel) {
  const DeviceSpeed processor{300, 15};
  struct Case {
    const char* what;
    std::optional<DeviceSpeed> graphics;
    bool slower;
  };
  const Case cases[] = {
      {"no graphics device", std::nullopt, false},
      {"faster at both", DeviceSpeed{30, 3}, false},
      {"slower at both", DeviceSpeed{900, 45}, true},
      // The encoder counts for more the larger the model: this card is slower with small
      // only.
      {"faster encoder, slower steps", DeviceSpeed{100, 60}, false},
      {"slightly faster encoder, slower steps", DeviceSpeed{250, 60}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(estimate_speeds({processor, c.graphics}).graphics_slower, c.slower);
  }
}

TEST(SpeedEstimateTest, TheWindowGetsWholeMillisecondsPerModelAndDevice) {
  const SpeedEstimates estimates{
      .models = {{SpeechModel::Large, 52400.4, std::nullopt},
                 {SpeechModel::Medium, 26000.5, 1200.0},
                 {SpeechModel::Small, 8999.9, std::nullopt}},
      .graphics_slower = false,
  };
  EXPECT_EQ(to_compact_json(speed_estimates_json(estimates)),
            R"({"graphics_slower":false,"models":[)"
            R"({"id":"large","processor_ms":52400,"graphics_ms":null},)"
            R"({"id":"medium","processor_ms":26001,"graphics_ms":1200},)"
            R"({"id":"small","processor_ms":9000,"graphics_ms":null}]})");
}

}  // namespace
}  // namespace vorla
