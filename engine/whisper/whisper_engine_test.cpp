/*
 * Tests loading and transcribing end to end, on the processor, with small generated models whose
 * output is known beforehand. Those models give their phrase even for silence, so most tests feed
 * zeros and compare the text exactly. The cases cover load errors, padding, segment joining, voice
 * activity, concurrent calls, engine lifetime and model shapes.
 */
#include "engine/whisper/whisper_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/util/testing/scratch_folder.h"
#include "engine/whisper/testing/test_audio.h"
#include "tests/fixtures/test_model_phrases.h"
#include "tests/fixtures/whisper_test_model.h"

namespace vorla {
namespace {

using testing::read_mono_16k;
using testing::shared_fixture;
using testing::test_model;
namespace fs = std::filesystem;

// Returns null after recording a failure, so callers check the pointer with ASSERT_TRUE before
// using it.
std::shared_ptr<WhisperEngine> load(const std::string& model,
                                    std::optional<std::string> vad = std::nullopt) {
  auto engine = load_speech_engine(test_model(model).string(), std::move(vad), false);
  // gtest evaluates the streamed message only when the check fails, so error() is not called on a
  // loaded engine.
  EXPECT_TRUE(engine) << engine.error().display();
  return engine ? *engine : nullptr;
}

// A failed call is recorded and gives an empty Transcript, so the caller's own comparisons still
// run.
Transcript transcribe(SpeechEngine& engine, std::span<const float> samples,
                      Language language = Language::No) {
  auto transcript = engine.transcribe(samples, language, {});
  EXPECT_TRUE(transcript) << transcript.error().display();
  return transcript.value_or(Transcript{});
}

TEST(LoadSpeechEngineTest, FailuresSayWhatAndWhy) {
  const testing::ScratchFolder scratch;
  const fs::path& dir = scratch.path();
  const std::string not_a_model = (dir / "notes.bin").string();
  std::ofstream(not_a_model) << "not a model";
  // A real model cut short in its tensors.
  const std::string truncated = (dir / "truncated.bin").string();
  fs::copy_file(test_model("whisper-phrase.bin"), truncated, fs::copy_options::overwrite_existing);
  fs::resize_file(truncated, fs::file_size(truncated) / 2);
  const std::string missing = (dir / "missing.bin").string();
  // The explicit length keeps the bytes after the NUL: 6 for \"/tmp/a\", 1 for the NUL and 5 for
  // \"b.bin\" make 12. The NUL is therefore at index 6, as the expected message says.
  const std::string with_nul("/tmp/a\0b.bin", 12);

  struct Case {
    std::string path;
    std::string error;
  };
  // Three unreadable models give whisper.cpp's general failure. The last two paths are refused by
  // load_speech_engine itself, before whisper.cpp sees them.
  const Case cases[] = {
      {missing, "klarte ikke å laste " + missing + ": Failed to create a new whisper context."},
      {not_a_model,
       "klarte ikke å laste " + not_a_model + ": Failed to create a new whisper context."},
      {truncated, "klarte ikke å laste " + truncated + ": Failed to create a new whisper context."},
      {"/tmp/modell\xFF.bin", "modellstien er ikke gyldig UTF-8"},
      {with_nul, "klarte ikke å laste " + with_nul +
                     ": A null byte was detected in a user-provided string. Index: 6"},
  };
  for (const Case& c : cases) {
    auto engine = load_speech_engine(c.path, std::nullopt, false);
    ASSERT_FALSE(engine) << c.path;
    EXPECT_EQ(engine.error().display(), c.error);
  }
}

TEST(WhisperEngineTest, TranscribesThePhraseInEveryLanguage) {
  auto engine = load("whisper-phrase.bin");
  ASSERT_TRUE(engine);
  // 16000 samples are fewer than MIN_TRANSCRIBE_SAMPLES, so the engine pads them, yet the reported
  // length must stay 1.0 s.
  const std::vector<float> one_second(16000, 0.0f);
  for (const Language language : {Language::No, Language::Nn, Language::En}) {
    const Transcript transcript = transcribe(*engine, one_second, language);
    EXPECT_EQ(transcript.text, test_models::kPhrase);
    EXPECT_EQ(transcript.audio_seconds, 1.0);
  }
}

TEST(WhisperEngineTest, ShortInputIsPaddedAndMeasuredBeforePadding) {
  auto engine = load("whisper-phrase.bin");
  ASSERT_TRUE(engine);
  // whisper.cpp returns nothing for under 100 ms of audio, so the phrase only comes out of
  // an empty recording when it was padded.
  const Transcript empty = transcribe(*engine, {});
  EXPECT_EQ(empty.text, test_models::kPhrase);
  EXPECT_EQ(empty.audio_seconds, 0.0);

  // Above the 19200 minimum, so nothing is padded: 40000 / 16000 = 2.5 s.
  const std::vector<float> longer(40000, 0.0f);
  EXPECT_EQ(transcribe(*engine, longer).audio_seconds, 2.5);
}

TEST(WhisperEngineTest, SegmentsAreTrimmedJoinedAndCreditsDropped) {
  auto segments = load("whisper-segments.bin");
  ASSERT_TRUE(segments);
  const std::vector<float> silence(MIN_TRANSCRIBE_SAMPLES, 0.0f);
  EXPECT_EQ(transcribe(*segments, silence).text,
            std::string(test_models::kGreeting) + " " + test_models::kFarewell);

  auto credits = load("whisper-credits.bin");
  ASSERT_TRUE(credits);
  // Calls the engine directly because the helper returns an empty Transcript on failure, which
  // would look the same as a dropped credit.
  auto only_credit = credits->transcribe(silence, Language::No, {});
  ASSERT_TRUE(only_credit) << only_credit.error().display();
  EXPECT_EQ(only_credit->text, "");
}

TEST(WhisperEngineTest, VoiceActivityDetectionDecidesWhatIsTranscribed) {
  const std::string real_vad = shared_fixture("silero-vad-v6.2.0.bin").string();
  const std::string never_speech = test_model("vad-never-speech.bin").string();
  const std::vector<float> speech = read_mono_16k(shared_fixture("speech-en-16k.wav"));
  const std::vector<float> silence(16000 * 2, 0.0f);

  struct Case {
    const char* name;
    std::optional<std::string> vad;
    // A reference, so the vectors above must outlive the table.
    const std::vector<float>& samples;
    std::string text;
  };
  // The phrase model answers silence too, so an empty text shows that voice activity stopped the
  // call before the model ran. The path that is not UTF-8 must behave as if no voice-activity
  // model was given.
  const Case cases[] = {
      {"real model, speech", real_vad, speech, test_models::kPhrase},
      {"real model, silence", real_vad, silence, ""},
      {"never-speech model, speech", never_speech, speech, ""},
      {"no model, silence", std::nullopt, silence, test_models::kPhrase},
      {"path not UTF-8, silence", "/tmp/vad\xFF.bin", silence, test_models::kPhrase},
  };
  for (const Case& c : cases) {
    // The voice-activity path is fixed when an engine is made, so each case needs its own.
    auto engine = load("whisper-phrase.bin", c.vad);
    ASSERT_TRUE(engine);
    auto transcript = engine->transcribe(c.samples, Language::No, {});
    ASSERT_TRUE(transcript) << c.name << ": " << transcript.error().display();
    EXPECT_EQ(transcript->text, c.text) << c.name;
    // The length is that of the whole recording, even where the silence was cut away or no speech
    // was found.
    EXPECT_DOUBLE_EQ(transcript->audio_seconds, double(c.samples.size()) / 16000) << c.name;
  }
}

TEST(WhisperEngineTest, UnloadableVoiceActivityModelFailsTheCallNotTheEngine) {
  const testing::ScratchFolder scratch;
  const std::string missing = (scratch / "no-vad.bin").string();
  auto engine = load("whisper-phrase.bin", missing);
  ASSERT_TRUE(engine);
  const std::vector<float> silence(MIN_TRANSCRIBE_SAMPLES, 0.0f);
  // The second attempt must give the same load error. A poisoned engine would answer with a
  // different message.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto transcript = engine->transcribe(silence, Language::No, {});
    ASSERT_FALSE(transcript);
    EXPECT_EQ(transcript.error().display(),
              "whisper_full feilet: Failed to load the voice-activity model " + missing);
  }
}

TEST(WhisperEngineTest, ConcurrentCallsTakeTurnsOnTheOneState) {
  auto engine = load("whisper-segments.bin");
  ASSERT_TRUE(engine);
  const std::vector<float> silence(MIN_TRANSCRIBE_SAMPLES, 0.0f);
  const std::vector<std::string> vocabulary = {"Oslo"};
  std::vector<std::future<Result<Transcript>>> calls;
  for (const Language language : {Language::No, Language::Nn, Language::En}) {
    // `language` is captured by value because the loop variable changes while the call runs. The
    // other captures are references to locals declared before `calls`, whose futures wait for
    // their threads when destroyed.
    calls.push_back(std::async(std::launch::async, [&, language] {
      return engine->transcribe(silence, language, vocabulary);
    }));
  }
  for (auto& call : calls) {
    const Result<Transcript> transcript = call.get();
    ASSERT_TRUE(transcript) << transcript.error().display();
    // Each call must return both segments in full, with nothing mixed in from the others.
    EXPECT_EQ(transcript->text, std::string(test_models::kGreeting) + " " + test_models::kFarewell);
  }
}

TEST(WhisperEngineTest, TranscriptionKeepsADroppedEngineAlive) {
  auto engine = load("whisper-phrase.bin");
  ASSERT_TRUE(engine);
  // Watches the engine without keeping it alive.
  const std::weak_ptr<WhisperEngine> watch = engine;
  std::promise<void> started;
  std::future<Result<Transcript>> call = std::async(
      std::launch::async, [held = std::shared_ptr<SpeechEngine>(engine), &started]() mutable {
        // Moves the captured pointer into a local, so the last reference goes when the lambda
        // returns and not when the stored lambda is destroyed.
        const std::shared_ptr<SpeechEngine> user = std::move(held);
        // Signals only once the thread holds its own reference, so the reset below cannot destroy
        // the engine too early.
        started.set_value();
        return user->transcribe(std::vector<float>(16000, 0.0f), Language::No, {});
      });
  started.get_future().wait();
  engine.reset();  // what the application state does when a new model is installed

  const Result<Transcript> transcript = call.get();
  ASSERT_TRUE(transcript) << transcript.error().display();
  EXPECT_EQ(transcript->text, test_models::kPhrase);
  // get() returns after the lambda's locals are gone, so the engine must already be freed.
  EXPECT_TRUE(watch.expired()) << "released once the transcription let go";
}

TEST(WhisperEngineTest, ModelPaddedToAnExactSizeStillTranscribes) {
  const testing::ScratchFolder scratch;
  const fs::path padded = scratch / "padded.bin";
  // Asks for 1,000,003 bytes more than the plain model, which the writer has to fill exactly.
  const std::uint64_t size = fs::file_size(test_model("whisper-phrase.bin")) + 1'000'003;
  auto written = test_models::write_whisper_test_model(VORLA_WHISPER_VOCABULARY_FILE,
                                                       {{test_models::kPhrase}, size}, padded);
  ASSERT_TRUE(written) << written.error().display();
  EXPECT_EQ(fs::file_size(padded), size);

  auto engine = load_speech_engine(padded.string(), std::nullopt, false);
  ASSERT_TRUE(engine) << engine.error().display();
  // The empty recording is padded with silence, so the phrase shows that the extra bytes did not
  // disturb loading or decoding.
  EXPECT_EQ(transcribe(**engine, {}).text, test_models::kPhrase);
}

// A released model's window, text context and q5_0 matrices, at a narrow width to stay quick;
// large-v3's 128 mel filters and extra language token shift its special tokens by one.
TEST(WhisperEngineTest, ModelsOfReleasedShapesTranscribe) {
  const testing::ScratchFolder scratch;
  const test_models::WhisperModelShape shapes[] = {{64, 1, 4, 80, 51865}, {64, 1, 4, 128, 51866}};
  for (const auto& shape : shapes) {
    // Both shapes use the same file name. The engine of the first round is released at the end of
    // its iteration, before the file is written again.
    const fs::path model = scratch / "released.bin";
    auto written = test_models::write_whisper_test_model(
        VORLA_WHISPER_VOCABULARY_FILE, {{test_models::kPhrase}, {}, shape}, model);
    ASSERT_TRUE(written) << written.error().display();

    auto engine = load_speech_engine(model.string(), std::nullopt, false);
    ASSERT_TRUE(engine) << engine.error().display();
    // The mel count, 80 or 128, tells which shape failed.
    EXPECT_EQ(transcribe(**engine, {}).text, test_models::kPhrase) << shape.mels;
  }
}

}  // namespace
}  // namespace vorla
