#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/util/error.h"

namespace vorla::bench {

// The first 10 s of the fixtures' real speech, at 16 kHz mono.
Result<std::vector<float>> ten_seconds_of_speech();

// Loads `model` (a stand-in that says BENCH_SENTENCE) on the processor, or the graphics
// device with `use_gpu`, with the real voice-activity model, and returns the milliseconds
// from a key's release to the cleaned text of `speech`: the app's own transcription and
// cleanup. Fails when the text is not the model's sentence.
Result<double> release_to_text_ms(const std::string& model, std::span<const float> speech,
                                  bool use_gpu = false);

}  // namespace vorla::bench
