/*
 * Times the path from recorded speech to cleaned text and checks the result. The speech is read
 * and converted once by the caller's first call, then passed to each timed run, which loads its
 * own engine.
 */
#include "bench/release_to_text.h"

#include <whisper.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "bench/released_models.h"
#include "core/audio/audio_file.h"
#include "core/audio/to_mono_16k.h"
#include "core/pipeline/dictation_text.h"
#include "core/pipeline/rules_formatter.h"
#include "engine/whisper/whisper_engine.h"

namespace vorla::bench {
namespace {

const std::string kSpeech = std::string(VORLA_SHARED_DIR) + "/fixtures/speech-en-16k.wav";
const std::string kVoiceActivityModel =
    std::string(VORLA_SHARED_DIR) + "/fixtures/silero-vad-v6.2.0.bin";
constexpr std::size_t kSpeechSeconds = 10;

}  // namespace

Result<std::vector<float>> ten_seconds_of_speech() {
  auto audio = VORLA_TRY(read_audio_file(kSpeech));
  std::vector<float> speech = to_mono_16k(std::move(audio));
  // Keeps at most 10 × 16000 = 160000 samples; the minimum stops a shorter recording from being
  // padded with silence.
  speech.resize(std::min(speech.size(), kSpeechSeconds * WHISPER_SAMPLE_RATE));
  return speech;
}

Result<double> release_to_text_ms(const std::string& model, std::span<const float> speech,
                                  bool use_gpu) {
  auto engine = VORLA_TRY(load_speech_engine(model, kVoiceActivityModel, use_gpu));
  const auto formatter = std::make_shared<RulesFormatter>();
  // The clock starts once the engine and formatter exist, so loading the model is not counted.
  const auto start = std::chrono::steady_clock::now();
  auto text =
      VORLA_TRY(transcribe_and_clean(*engine, speech, Language::No, "", [&] { return formatter; }));
  const double elapsed_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Compared after the clock has stopped; a run with the wrong text gives an error instead of a
  // time.
  if (text.transcript.text != BENCH_SENTENCE)
    return fail("the model said \"" + text.transcript.text + "\"");
  return elapsed_ms;
}

}  // namespace vorla::bench
