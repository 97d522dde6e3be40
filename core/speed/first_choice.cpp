#include "core/speed/first_choice.h"

namespace vorla {
namespace {

// The model's settings with its graphics card on where that is not slower, and the wait.
std::pair<SpeechChoice, double> fastest_way(const ModelEstimate& estimate) {
  const double with_gpu = expected_wait_ms(estimate, true);
  const double without_gpu = expected_wait_ms(estimate, false);
  if (with_gpu <= without_gpu)
    return {{estimate.model, true}, with_gpu};
  return {{estimate.model, false}, without_gpu};
}

}  // namespace

SpeechChoice first_speech_choice(const SpeedEstimates& estimates) {
  // The estimates run from the largest model to the smallest.
  for (const ModelEstimate& estimate : estimates.models) {
    const auto [choice, wait_ms] = fastest_way(estimate);
    if (wait_ms <= FIRST_MODEL_MAX_WAIT_MS || estimate.model == SpeechModel::Small)
      return choice;
  }
  return {SpeechModel::Small, true};
}

}  // namespace vorla
