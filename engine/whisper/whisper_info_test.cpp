/*
 * Checks the linked whisper.cpp itself: its version, the back ends it reports and its default beam
 * search parameters.
 */
#include "engine/whisper/whisper_info.h"

#include <gtest/gtest.h>
#include <whisper.h>

#include "engine/whisper/speech_backends.h"

namespace vorla {
namespace {

TEST(WhisperLinkTest, ReportsThePinnedVersionAndCpuBuild) {
  // The version is spelled out, so moving to another library version means changing this string
  // too.
  EXPECT_EQ(whisper_library_version(), "whisper.cpp 1.9.1");
  // What the back-end loader logs: the processor features and the back ends loaded.
  load_speech_backends();
  // Asked for after loading, since the report covers the back ends registered by then.
  const std::string info = whisper_print_system_info();
  EXPECT_NE(info.find("WHISPER : "), std::string::npos) << info;
  EXPECT_NE(info.find("CPU : "), std::string::npos) << info;
}

TEST(WhisperLinkTest, DefaultBeamSearchParametersComeFromTheLibrary) {
  const whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
  EXPECT_EQ(params.strategy, WHISPER_SAMPLING_BEAM_SEARCH);
  EXPECT_GT(params.beam_search.beam_size, 0);
  EXPECT_FALSE(params.vad) << "voice-activity detection is opt-in";
}

}  // namespace
}  // namespace vorla
