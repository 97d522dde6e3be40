/*
 * Turns the two times a device took for the speed probe into the wait to expect from each model,
 * and those waits into JSON. estimate_speeds runs the scaling for the processor and, when there is
 * one, the graphics device, and compares the two once the list of models is complete.
 */
#include "core/speed/speed_estimate.h"

#include <algorithm>
#include <cmath>

#include "core/models/model_shape.h"
#include "core/speed/speech_work.h"

namespace vorla {
namespace {

// Decoder steps of a dictation of ESTIMATED_SPEECH_SECONDS: about forty tokens of text, its
// timestamps and end, and the initial prompt, which is decoded at once at about the cost of
// a few steps.
constexpr double kDictationDecoderSteps = 48;

// This order becomes the order of SpeedEstimates::models and of the JSON array.
constexpr SpeechModel kModels[] = {SpeechModel::Large, SpeechModel::Medium, SpeechModel::Small};

}  // namespace

double estimate_release_to_text_ms(SpeechModel model, const DeviceSpeed& speed) {
  const WhisperShape shape = whisper_shape(model);
  // The device is taken to work at the probe's rate, so time grows with the ratio of operations.
  // For large the ratios are about 231.9 and 18.9: a device with 20 ms and 2.5 ms gives 4638 + 48
  // * 47.25, about 6.9 s.
  const double encode_ms = speed.encode_ms * encoder_operations(shape, WHISPER_AUDIO_CONTEXT) /
                           encoder_operations(PROBE_SHAPE, PROBE_AUDIO_CONTEXT);
  const double step_ms = speed.step_ms * decoder_step_operations(shape, WHISPER_AUDIO_CONTEXT) /
                         decoder_step_operations(PROBE_SHAPE, PROBE_AUDIO_CONTEXT);
  return encode_ms + kDictationDecoderSteps * step_ms;
}

SpeedEstimates estimate_speeds(const MachineSpeed& speed) {
  SpeedEstimates estimates;
  for (const SpeechModel model : kModels) {
    ModelEstimate estimate{model, estimate_release_to_text_ms(model, speed.processor),
                           std::nullopt};
    if (speed.graphics)
      estimate.graphics_ms = estimate_release_to_text_ms(model, *speed.graphics);
    estimates.models.push_back(estimate);
  }
  // Has to follow the loop, which fills graphics_ms in all the entries when there is a graphics
  // device; without one the lambda is not run. An equal wait does not count as slower.
  estimates.graphics_slower =
      speed.graphics && std::ranges::all_of(estimates.models, [](const ModelEstimate& e) {
        return *e.graphics_ms > e.processor_ms;
      });
  return estimates;
}

// Asking for the graphics device where the estimate has none gives the processor's wait.
double expected_wait_ms(const ModelEstimate& estimate, bool use_gpu) {
  return use_gpu && estimate.graphics_ms ? *estimate.graphics_ms : estimate.processor_ms;
}

nlohmann::ordered_json speed_estimates_json(const SpeedEstimates& estimates) {
  nlohmann::ordered_json models = nlohmann::ordered_json::array();
  for (const ModelEstimate& estimate : estimates.models) {
    // llround takes halves away from zero, so 26000.5 becomes 26001. A missing graphics wait is
    // written as null, which keeps the key in place.
    models.push_back({
        {"id", speech_model_id(estimate.model)},
        {"processor_ms", std::llround(estimate.processor_ms)},
        {"graphics_ms", estimate.graphics_ms
                            ? nlohmann::ordered_json(std::llround(*estimate.graphics_ms))
                            : nlohmann::ordered_json(nullptr)},
    });
  }
  return {{"graphics_slower", estimates.graphics_slower}, {"models", std::move(models)}};
}

}  // namespace vorla
