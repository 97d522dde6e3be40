/*
 * Turns recorded samples into text with whisper.cpp. load_speech_engine checks the path, loads the
 * model and makes the state that the engine then owns. transcribe pads a copy of the samples,
 * builds the parameters and passes both to recognise, which cuts the audio down to speech if
 * asked, runs the model and returns the segment texts for transcribe to join. recognise holds the
 * mutex throughout, because concurrent calls share the state, the voice-activity filter and the
 * poisoned flag.
 */
#include "engine/whisper/whisper_engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <exception>

#include "core/util/log.h"
#include "core/util/unicode.h"
#include "engine/whisper/segment_text.h"
#include "engine/whisper/speech_backends.h"
#include "engine/whisper/whisper_language.h"
#include "engine/whisper/whisper_log.h"
#include "engine/whisper/whisper_params.h"

namespace vorla {
namespace {

constexpr double kSampleRate = WHISPER_SAMPLE_RATE;
constexpr const char* kContextFailure = "Failed to create a new whisper context.";

constinit TargetLogger whisper_log{"vorla_engine::whisper"};

// The cause of a failed whisper_full_with_state call, by its return code.
std::string inference_failure(int code) {
  switch (code) {
    case -1:
      return "Failed to calculate the spectrogram for some reason.";
    case 7:
      return "Failed to run the encoder.";
    case 8:
      return "Failed to run the decoder.";
    default:
      return fmt::format("Generic whisper error. Varies depending on the function. Error code: {}",
                         code);
  }
}

void log_compute_device(bool use_gpu) {
  if (!use_gpu) {
    whisper_log->info("speech recognition runs on the processor: the graphics card is turned off");
    return;
  }
  if (const auto device = speech_graphics_device())
    whisper_log->info("speech recognition runs on {} ({})", device->name, device->description);
  else
    whisper_log->info("speech recognition runs on the processor: no graphics device was found");
}

// Marks the state unusable when an exception unwinds through the scope that holds it.
class PoisonOnUnwind {
 public:
  // Remembers how many exceptions are in flight at entry, so one that was already unwinding is not
  // mistaken for a new one.
  explicit PoisonOnUnwind(bool& poisoned)
      : poisoned_(poisoned), exceptions_(std::uncaught_exceptions()) {}
  ~PoisonOnUnwind() {
    // A return through fail() is not unwinding, so ordinary errors leave the engine usable. Only a
    // higher count than at entry, such as 1 after 0, poisons it.
    if (std::uncaught_exceptions() > exceptions_)
      poisoned_ = true;
  }
  PoisonOnUnwind(const PoisonOnUnwind&) = delete;
  PoisonOnUnwind& operator=(const PoisonOnUnwind&) = delete;

 private:
  bool& poisoned_;
  int exceptions_;
};

}  // namespace

// Takes ownership of `state`. The members' declaration order frees the state before this engine's
// hold on the context is released.
WhisperEngine::WhisperEngine(std::shared_ptr<whisper_context> context, whisper_state* state,
                             std::optional<std::string> vad_model_path)
    : context_(std::move(context)), vad_model_path_(std::move(vad_model_path)), state_(state) {}

Result<Transcript> WhisperEngine::transcribe(std::span<const float> samples, Language language,
                                             std::span<const std::string> vocabulary) {
  const auto start = std::chrono::steady_clock::now();

  // The span is read-only, so padding needs a copy. A recording of 8000 samples grows to 19200,
  // which is 1.2 s at 16 kHz.
  std::vector<float> padded(samples.begin(), samples.end());
  if (padded.size() < MIN_TRANSCRIBE_SAMPLES)
    padded.resize(MIN_TRANSCRIBE_SAMPLES, 0.0f);

  const std::string prompt = initial_prompt(language, vocabulary);
  // whisper.cpp takes the path as a C string, which a NUL would cut short. An unusable path turns
  // detection off for the call instead of failing it.
  const bool vad_usable = vad_model_path_ && unicode::is_valid_utf8(*vad_model_path_) &&
                          vad_model_path_->find('\0') == std::string::npos;
  // The parameters may point into `prompt` and the model path, so both have to outlive the call to
  // recognise.
  const whisper_full_params params =
      transcription_params(language, prompt, vad_usable ? vad_model_path_->c_str() : nullptr);

  auto segments = VORLA_TRY(recognise(padded, params));

  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The duration comes from the caller's samples, not the padded copy, so an empty recording
  // reports 0 seconds. The time taken includes any wait for the mutex.
  return Transcript{
      .text = join_segments(segments),
      .audio_seconds = static_cast<double>(samples.size()) / kSampleRate,
      .transcribe_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count())),
  };
}

Result<std::vector<std::string>> WhisperEngine::recognise(std::span<const float> samples,
                                                          const whisper_full_params& params) {
  const std::lock_guard lock(state_mutex_);
  if (poisoned_)
    return fail("whisper-state er låst av en feil");
  // Declared after the lock, so it is destroyed first and sets the flag while the mutex is still
  // held.
  const PoisonOnUnwind poison_on_unwind(poisoned_);

  // A failed load leaves `vad_` empty, so the next call tries again. After a success the filter is
  // kept for the engine's lifetime.
  if (params.vad && !vad_) {
    auto loaded = VoiceActivityFilter::load(params.vad_model_path, VOICE_ACTIVITY_THREADS);
    if (!loaded)
      return fail("whisper_full feilet", std::move(loaded.error()));
    vad_.emplace(std::move(*loaded));
  }
  // What the libraries tell of each transcription (the speech found, the decoding) comes
  // with every dictation, so it goes to the debug log; what they tell of loading a model,
  // and every warning and error, stays at its own level.
  const WhisperLogThreshold narration_at_debug(GGML_LOG_LEVEL_NONE, GGML_LOG_LEVEL_WARN);

  std::vector<float> speech;
  if (params.vad) {
    auto found = vad_->speech_only(samples, params.vad_params);
    if (!found)
      return fail("whisper_full feilet", std::move(found.error()));
    // No speech means no segments. Returning here also keeps the model from being run on an empty
    // buffer.
    if (found->empty())
      return std::vector<std::string>{};
    speech = std::move(*found);
    // From here `samples` views the local `speech`, which is declared outside the block so that it
    // lives through the whisper.cpp call below.
    samples = speech;
  }

  const int code = whisper_full_with_state(context_.get(), state_.get(), params, samples.data(),
                                           static_cast<int>(samples.size()));
  if (code != 0)
    return fail("whisper_full feilet", Error(inference_failure(code)));

  const int count = whisper_full_n_segments_from_state(state_.get());
  std::vector<std::string> segments;
  segments.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    whisper_full_n_tokens_from_state(state_.get(), i);
    const char* text = whisper_full_get_segment_text_from_state(state_.get(), i);
    if (text == nullptr)
      return fail("Whisper returned a null pointer.");
    // The text belongs to the state and is replaced by the next run, so it is copied here.
    // Whisper's tokens can split a multi-byte character, which is why the bytes are made valid
    // UTF-8.
    segments.push_back(unicode::to_valid_utf8(text));
  }
  return segments;
}

Result<std::shared_ptr<WhisperEngine>> load_speech_engine(std::string_view model_path,
                                                          std::optional<std::string> vad_model_path,
                                                          bool use_gpu) {
  // Must come first: both the device lookup and the model load need the back ends.
  load_speech_backends();

  if (!unicode::is_valid_utf8(model_path))
    return fail("modellstien er ikke gyldig UTF-8");
  const std::string path(model_path);
  const std::string load_failure = "klarte ikke å laste " + path;
  // c_str() would end at the NUL and whisper.cpp would open a different, shorter path, so such a
  // path is refused with the index of the NUL.
  if (const std::size_t nul = path.find('\0'); nul != std::string::npos) {
    return fail(
        load_failure,
        Error(fmt::format("A null byte was detected in a user-provided string. Index: {}", nul)));
  }

  log_compute_device(use_gpu);
  whisper_log->info("loading speech model {}", path);
  // The no_state variant leaves making the state to the call below, so that a failure there has
  // its own message.
  std::shared_ptr<whisper_context> context(
      whisper_init_from_file_with_params_no_state(path.c_str(), speech_context_params(use_gpu)),
      whisper_free);
  if (!context)
    return fail(load_failure, Error(kContextFailure));

  // A raw pointer until the engine's constructor puts it in a unique_ptr.
  whisper_state* state = whisper_init_state(context.get());
  if (state == nullptr)
    return fail("klarte ikke å lage whisper-state", Error(kContextFailure));

  return std::make_shared<WhisperEngine>(std::move(context), state, std::move(vad_model_path));
}

}  // namespace vorla
