/*
 * Runs the voice-activity filter directly, without the speech engine, over recorded speech and
 * digital silence. One test uses a real Silero model and the other a generated model that never
 * reports speech.
 */
#include "engine/whisper/voice_activity.h"

#include <gtest/gtest.h>

#include "engine/whisper/testing/test_audio.h"
#include "engine/whisper/whisper_params.h"

namespace vorla {
namespace {

using testing::read_mono_16k;
using testing::shared_fixture;
using testing::test_model;

// Takes the settings the engine itself would use. The file name is only a placeholder, as the
// filter is loaded separately and speech_only receives just these settings.
whisper_vad_params engine_vad_params() {
  return transcription_params(Language::No, "", "vad.bin").vad_params;
}

TEST(VoiceActivityTest, RealModelKeepsSpeechAndDropsSilence) {
  auto filter =
      VoiceActivityFilter::load(shared_fixture("silero-vad-v6.2.0.bin"), VOICE_ACTIVITY_THREADS);
  ASSERT_TRUE(filter) << filter.error().display();

  const std::vector<float> speech = read_mono_16k(shared_fixture("speech-en-16k.wav"));
  // Requires more than 10 s of sound, so a missing or cut fixture cannot make the size comparisons
  // below meaningless.
  ASSERT_GT(speech.size(), 16000u * 10);
  auto kept = filter->speech_only(speech, engine_vad_params());
  ASSERT_TRUE(kept) << kept.error().display();
  // Most of the recording is speech; the pauses between phrases go.
  EXPECT_GT(kept->size(), speech.size() / 2);
  EXPECT_LT(kept->size(), speech.size());

  const std::vector<float> silence(16000 * 2, 0.0f);
  auto none = filter->speech_only(silence, engine_vad_params());
  ASSERT_TRUE(none) << none.error().display();
  // Finding no speech is a success with an empty result, not an error.
  EXPECT_TRUE(none->empty());
}

TEST(VoiceActivityTest, NeverSpeechModelFindsNothingInSpeech) {
  auto filter =
      VoiceActivityFilter::load(test_model("vad-never-speech.bin"), VOICE_ACTIVITY_THREADS);
  ASSERT_TRUE(filter) << filter.error().display();
  auto kept =
      filter->speech_only(read_mono_16k(shared_fixture("speech-en-16k.wav")), engine_vad_params());
  ASSERT_TRUE(kept) << kept.error().display();
  EXPECT_TRUE(kept->empty());
}

}  // namespace
}  // namespace vorla
