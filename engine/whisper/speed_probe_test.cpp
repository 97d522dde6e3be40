#include "engine/whisper/speed_probe.h"

#include <gtest/gtest.h>

#include "engine/whisper/whisper_params.h"

namespace vorla {
namespace {

// whisper.cpp loads the probe's model from memory, encodes its window and decodes beam steps;
// a model it refused, or a step it could not decode, would fail here.
TEST(SpeedProbeTest, TimesTheProbeModelOnTheProcessor) {
  const auto speed = probe_speech_speed(false, whisper_thread_count());
  ASSERT_TRUE(speed) << speed.error().display();
  EXPECT_GT(speed->step_ms, 0);
  // A window of the encoder is far more work than one step of five tokens.
  EXPECT_GT(speed->encode_ms, speed->step_ms);
}

}  // namespace
}  // namespace vorla
