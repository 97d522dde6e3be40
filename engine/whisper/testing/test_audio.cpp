/*
 * Locates test fixtures and generated models, and reads sound files through read_audio_file,
 * reporting problems as gtest failures.
 */
#include "engine/whisper/testing/test_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/audio/audio_file.h"

namespace vorla::testing {

std::filesystem::path shared_fixture(std::string_view name) {
  const char* shared = std::getenv("VORLA_SHARED_DIR");
  EXPECT_NE(shared, nullptr) << "VORLA_SHARED_DIR is not set";
  // The test goes on after a failed EXPECT_NE, and a path cannot be built from a null pointer.
  return std::filesystem::path(shared ? shared : ".") / "fixtures" / name;
}

std::filesystem::path test_model(std::string_view name) {
  return std::filesystem::path(VORLA_TEST_MODELS_DIR) / name;
}

std::vector<float> read_mono_16k(const std::filesystem::path& path) {
  auto audio = read_audio_file(path);
  EXPECT_TRUE(audio) << audio.error().display();
  // Without this return, a failed read would go on to use a missing value.
  if (!audio)
    return {};
  EXPECT_EQ(audio->sample_rate, 16000u);
  EXPECT_EQ(audio->channels, 1);
  return std::move(audio->samples);
}

}  // namespace vorla::testing
