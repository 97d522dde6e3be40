#pragma once

#include "core/speed/device_speed.h"
#include "core/util/error.h"

namespace vorla {

// Times the speed probe's model on the processor with `threads` workers, or on the first
// graphics device when `use_gpu` is set: its encoder over its window, and decoder steps of a
// beam search's width. The model's weights are zero, which costs as much to compute as any.
Result<DeviceSpeed> probe_speech_speed(bool use_gpu, int threads);

}  // namespace vorla
