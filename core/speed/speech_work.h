#pragma once

#include <cstdint>

#include "core/models/model_shape.h"

namespace vorla {

// Encoder positions of a whole window (30 s of audio).
inline constexpr std::int32_t WHISPER_AUDIO_CONTEXT = 1500;
// Tokens decoded side by side at each step of the beam search.
inline constexpr std::int32_t DECODER_BEAMS = 5;

// The speed probe's model: the small model's width and vocabulary, so that its matrices are as
// wide as a real model's, but one block in each stack and a third of the window, so that it
// runs in a fraction of a second.
inline constexpr WhisperShape PROBE_SHAPE{768, 12, 1, 80, 51865};
inline constexpr std::int32_t PROBE_AUDIO_CONTEXT = 500;

// Floating-point operations of the encoder of a model of `shape` over `audio_context`
// positions, with the keys and values its decoder's cross-attention computes from the result.
double encoder_operations(const WhisperShape& shape, std::int32_t audio_context);

// Floating-point operations of one decoder step of DECODER_BEAMS tokens, attending to
// `audio_context` encoder positions.
double decoder_step_operations(const WhisperShape& shape, std::int32_t audio_context);

}  // namespace vorla
