#pragma once

#include <filesystem>
#include <string_view>

#include "core/models/model_file.h"
#include "core/models/model_shape.h"
#include "core/settings/speech_model.h"
#include "core/util/error.h"
#include "tests/fixtures/whisper_test_model.h"

namespace vorla::bench {

// A speech model of the catalogue, as the benchmarks stand it in: a crafted model of its
// exact dimensions, q5_0 matrices and file size, which computes as much as the released one
// and says BENCH_SENTENCE whatever it hears.
struct ReleasedModel {
  SpeechModel model;
  const ModelFile& file;

  std::string_view name() const { return speech_model_id(model); }
  WhisperShape shape() const { return whisper_shape(model); }
};

inline constexpr ReleasedModel SMALL_MODEL{SpeechModel::Small, SMALL_SPEECH_MODEL};
inline constexpr ReleasedModel MEDIUM_MODEL{SpeechModel::Medium, MEDIUM_SPEECH_MODEL};
inline constexpr ReleasedModel LARGE_MODEL{SpeechModel::Large, LARGE_SPEECH_MODEL};
inline constexpr const ReleasedModel* RELEASED_MODELS[] = {&SMALL_MODEL, &MEDIUM_MODEL,
                                                           &LARGE_MODEL};

// A dictated sentence of 41 tokens, each a different one (as the crafted models need).
inline constexpr const char* BENCH_SENTENCE =
    "Hei! Kan du sende meg rapporten om salget i mai innen fredag? Jeg trenger tallene til "
    "neste møte med styret, helst klokken ni.";

// The model's file in the build tree, written on first use (that takes a while for the
// large one) and kept for later runs.
Result<std::filesystem::path> released_model_file(const ReleasedModel& model);

}  // namespace vorla::bench
