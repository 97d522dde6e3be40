#include "core/speed/speech_work.h"

namespace vorla {

// Matrix products count two operations per multiply-add; layer norms, activations and the
// soft-max are left out, being a few per value where the products are thousands.
double encoder_operations(const WhisperShape& shape, std::int32_t audio_context) {
  const double d = shape.state;
  const double n = audio_context;
  // Two convolutions of width 3: mels to d channels over 2n frames, then d to d, stride 2.
  const double convolutions = 2 * 3 * shape.mels * d * 2 * n + 2 * 3 * d * d * n;
  // Per block: query, key, value and output (4 d²) and the MLP (8 d²) at each position, and
  // attention's two products over every pair of positions. The cross-attention's keys and
  // values (2 d² per position) are computed once per window.
  const double block = 2 * n * 12 * d * d + 2 * 2 * n * n * d + 2 * n * 2 * d * d;
  return convolutions + shape.layers * block;
}

double decoder_step_operations(const WhisperShape& shape, std::int32_t audio_context) {
  const double d = shape.state;
  const double tokens = DECODER_BEAMS;
  // Per block: self-attention's four matrices, cross-attention's query and output, the MLP,
  // and cross-attention's two products over the encoder's positions.
  const double block = 2 * tokens * (4 + 2 + 8) * d * d + 2 * 2 * tokens * audio_context * d;
  // The logits: every token of the vocabulary against each beam's state.
  const double logits = 2 * tokens * d * shape.vocabulary;
  return shape.layers * block + logits;
}

}  // namespace vorla
