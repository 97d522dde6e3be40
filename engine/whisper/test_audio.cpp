/*
 * Locates test fixtures and generated models, and reads sound files through libsndfile, reporting
 * problems as gtest failures.
 */
#include "engine/whisper/test_audio.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>

namespace vorla::testing {

std::filesystem::path shared_fixture(std::string_view name) {
  const char* shared = std::getenv("VORLA_SHARED_DIR");
  EXPECT_NE(shared, nullptr) << "VORLA_SHARED_DIR is not set";
  // EXPECT_NE records a failure but carries on, so a null pointer has to be kept out of the path
  // here.
  return std::filesystem::path(shared ? shared : ".") / "fixtures" / name;
}

std::filesystem::path test_model(std::string_view name) {
  return std::filesystem::path(VORLA_TEST_MODELS_DIR) / name;
}

std::vector<float> read_mono_16k(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  if (file == nullptr)
    return {};
  EXPECT_EQ(info.samplerate, 16000);
  EXPECT_EQ(info.channels, 1);
  std::vector<float> samples(static_cast<std::size_t>(info.frames));
  // sf_readf_float returns the frames it really read, so a short read shrinks the vector.
  samples.resize(static_cast<std::size_t>(sf_readf_float(file, samples.data(), info.frames)));
  sf_close(file);
  return samples;
}

}  // namespace vorla::testing
