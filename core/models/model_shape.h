#pragma once

#include <cstdint>

#include "core/settings/speech_model.h"

namespace vorla {

// The dimensions of a Whisper model that its size and its computing cost follow from.
struct WhisperShape {
  std::int32_t state;       // width of both transformer stacks
  std::int32_t heads;       // attention heads in each
  std::int32_t layers;      // blocks in each
  std::int32_t mels;        // mel filters of the input
  std::int32_t vocabulary;  // tokens, special ones included
};

inline constexpr WhisperShape WHISPER_SMALL_SHAPE{768, 12, 12, 80, 51865};
inline constexpr WhisperShape WHISPER_MEDIUM_SHAPE{1024, 16, 24, 80, 51865};
// large-v3 has 128 mel filters and one language more than the others.
inline constexpr WhisperShape WHISPER_LARGE_V3_SHAPE{1280, 20, 32, 128, 51866};

// The dimensions of the catalogue's file for `model`.
constexpr WhisperShape whisper_shape(SpeechModel model) {
  switch (model) {
    case SpeechModel::Large:
      return WHISPER_LARGE_V3_SHAPE;
    case SpeechModel::Medium:
      return WHISPER_MEDIUM_SHAPE;
    case SpeechModel::Small:
      return WHISPER_SMALL_SHAPE;
  }
  return WHISPER_LARGE_V3_SHAPE;
}

}  // namespace vorla
