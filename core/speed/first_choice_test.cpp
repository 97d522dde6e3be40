/*
 * Checks which model and device first_speech_choice picks for a table of machines. Waits go in as
 * milliseconds, machine() shapes them into SpeedEstimates as the estimator would, and the loop
 * compares the returned pair with the expected one. The flag in the pair is true where the
 * graphics device is chosen, and also in the two cases without a graphics device.
 */
#include "core/speed/first_choice.h"

#include <gtest/gtest.h>

#include <optional>

namespace vorla {
namespace {

// The waits of large, medium and small on the processor and, when there is one, on the
// graphics device.
struct Waits {
  double large, medium, small;
};

SpeedEstimates machine(Waits processor, std::optional<Waits> graphics) {
  // Taking a pointer to member lets one lambda fetch the large, medium or small wait; without a
  // graphics device it gives none for all three models.
  const auto on_graphics = [&](double Waits::*model) -> std::optional<double> {
    if (!graphics)
      return std::nullopt;
    return (*graphics).*model;
  };
  SpeedEstimates estimates{
      .models = {{SpeechModel::Large, processor.large, on_graphics(&Waits::large)},
                 {SpeechModel::Medium, processor.medium, on_graphics(&Waits::medium)},
                 {SpeechModel::Small, processor.small, on_graphics(&Waits::small)}},
  };
  // The leading test keeps the waits from being read when there is no device, and leaves the flag
  // false. All three comparisons must hold: with 9000, 3500, 1200 on the processor and 8000, 5000,
  // 4100 on the graphics device, the large model alone makes it false.
  estimates.graphics_slower = graphics && graphics->large > processor.large &&
                              graphics->medium > processor.medium &&
                              graphics->small > processor.small;
  return estimates;
}

TEST(FirstChoiceTest, TheLargestModelThatAnswersWithinFourSecondsOnTheFasterDevice) {
  struct Case {
    const char* machine;
    SpeedEstimates estimates;
    SpeechChoice choice;
  };
  // The limit is inclusive: 4001 ms rules large out while 4000 ms lets medium in. When no model is
  // quick enough, small is still chosen, as with 9000 ms on the slow processor.
  const Case cases[] = {
      {"fast graphics card",
       machine({52000, 26000, 9000}, Waits{1500, 900, 400}),
       {SpeechModel::Large, true}},
      {"graphics card fast enough for medium",
       machine({52000, 26000, 9000}, Waits{6000, 3900, 1500}),
       {SpeechModel::Medium, true}},
      {"exactly four seconds",
       machine({52000, 26000, 9000}, Waits{4001, 4000, 1500}),
       {SpeechModel::Medium, true}},
      {"graphics card slower than the processor",
       machine({9000, 3500, 1200}, Waits{20000, 9000, 4000}),
       {SpeechModel::Medium, false}},
      {"slow graphics card, slow processor",
       machine({52000, 26000, 9000}, Waits{90000, 40000, 15000}),
       {SpeechModel::Small, false}},
      {"no graphics card, fast processor",
       machine({3800, 2000, 800}, std::nullopt),
       {SpeechModel::Large, true}},
      {"no graphics card, slow processor",
       machine({52000, 26000, 9000}, std::nullopt),
       {SpeechModel::Small, true}},
      // Faster than the processor with the large model only, which is too slow on both.
      {"graphics card faster with large only",
       machine({9000, 3500, 1200}, Waits{8000, 5000, 4100}),
       {SpeechModel::Medium, false}},
      {"processor faster with small only",
       machine({52000, 26000, 900}, Waits{9000, 3000, 1000}),
       {SpeechModel::Medium, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    EXPECT_EQ(first_speech_choice(c.estimates), c.choice);
  }
}

}  // namespace
}  // namespace vorla
