#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/settings/speech_model.h"
#include "core/speed/device_speed.h"

namespace vorla {

// The length of speech the window's estimates are for.
inline constexpr double ESTIMATED_SPEECH_SECONDS = 10;

// How fast this machine's devices ran the speed probe.
struct MachineSpeed {
  DeviceSpeed processor;
  std::optional<DeviceSpeed> graphics;  // none without a graphics device

  bool operator==(const MachineSpeed&) const = default;
};

// Milliseconds from the key's release to the text of ESTIMATED_SPEECH_SECONDS of speech with
// `model`, on a device that ran the probe as `speed`: the encoder's whole window and the
// decoder steps of a dictated sentence of that length, each scaled from the probe by the work
// it does.
double estimate_release_to_text_ms(SpeechModel model, const DeviceSpeed& speed);

// One model's wait on each device.
struct ModelEstimate {
  SpeechModel model;
  double processor_ms;
  std::optional<double> graphics_ms;

  bool operator==(const ModelEstimate&) const = default;
};

// Every catalogue model's wait on this machine.
struct SpeedEstimates {
  std::vector<ModelEstimate> models;  // in the catalogue's order
  // The graphics device is slower than the processor with every model.
  bool graphics_slower = false;

  bool operator==(const SpeedEstimates&) const = default;
};

SpeedEstimates estimate_speeds(const MachineSpeed& speed);

// The wait of `estimate` on the device it runs on with `use_gpu`.
double expected_wait_ms(const ModelEstimate& estimate, bool use_gpu);

// {"graphics_slower": …, "models": [{"id": …, "processor_ms": …, "graphics_ms": … or null}]},
// the waits in whole milliseconds.
nlohmann::ordered_json speed_estimates_json(const SpeedEstimates& estimates);

}  // namespace vorla
