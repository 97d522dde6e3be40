#pragma once

#include "core/settings/speech_model.h"
#include "core/speed/speed_estimate.h"

namespace vorla {

// The longest wait for the text of 10 s of speech that a new user's model may have.
inline constexpr double FIRST_MODEL_MAX_WAIT_MS = 4000;

// The speech settings a new user starts with.
struct SpeechChoice {
  SpeechModel model;
  bool use_gpu;

  bool operator==(const SpeechChoice&) const = default;
};

// What a first start chooses on a machine of `estimates`: the largest model whose wait is
// at most FIRST_MODEL_MAX_WAIT_MS on the faster of the processor and the graphics device, and
// the small model when none is; the graphics card stays on unless it is slower for that model.
SpeechChoice first_speech_choice(const SpeedEstimates& estimates);

}  // namespace vorla
