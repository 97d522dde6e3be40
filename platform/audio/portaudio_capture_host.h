#pragma once

#include <memory>

#include "core/audio/capture_host.h"

namespace vorla {

// Captures through PortAudio: its default input device at that device's default sample
// rate, at most two channels, as 32-bit floats (PortAudio converts from the device's own
// format), with PortAudio's default buffer size. On Linux this is PortAudio's ALSA back end,
// which reaches PulseAudio or PipeWire through the distribution's ALSA plugin.
std::shared_ptr<CaptureHost> make_portaudio_capture_host();

}  // namespace vorla
