#pragma once

namespace vorla {

// How fast one device of this machine runs the speed probe's model (PROBE_SHAPE).
struct DeviceSpeed {
  double encode_ms = 0;  // its encoder over its window of PROBE_AUDIO_CONTEXT positions
  double step_ms = 0;    // one decoder step of DECODER_BEAMS tokens

  bool operator==(const DeviceSpeed&) const = default;
};

}  // namespace vorla
