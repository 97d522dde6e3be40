/*
 * Cuts a recording down to its speech with whisper.cpp's voice-activity model. load makes the
 * context that the filter owns; speech_only runs detection over the samples, converts each
 * segment's bounds to sample positions and copies those ranges into a new vector.
 */
#include "engine/whisper/voice_activity.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/whisper/speech_backends.h"

namespace vorla {
namespace {

constexpr int kSampleRate = WHISPER_SAMPLE_RATE;
// 1600 samples, which is 0.1 s at 16 kHz.
constexpr std::size_t kGapSamples = kSampleRate / 10;

// Segment bounds come in centiseconds.
std::size_t to_sample(float centiseconds) {
  // Adding 0.5 rounds to the nearest sample, and max keeps a negative time from wrapping in the
  // unsigned cast. For example, 250 centiseconds give 40000.5, cut to 40000.
  return static_cast<std::size_t>(std::max(0.0, centiseconds / 100.0 * kSampleRate + 0.5));
}

struct FreeSegments {
  void operator()(whisper_vad_segments* segments) const { whisper_vad_free_segments(segments); }
};

}  // namespace

Result<VoiceActivityFilter> VoiceActivityFilter::load(const std::string& model_path, int threads) {
  load_speech_backends();
  whisper_vad_context_params params = whisper_vad_default_context_params();
  params.n_threads = threads;
  whisper_vad_context* context = whisper_vad_init_from_file_with_params(model_path.c_str(), params);
  if (context == nullptr)
    return fail(fmt::format("Failed to load the voice-activity model {}", model_path));
  return VoiceActivityFilter(context);
}

Result<std::vector<float>> VoiceActivityFilter::speech_only(std::span<const float> samples,
                                                            const whisper_vad_params& params) {
  std::vector<float> speech;
  if (samples.empty())
    return speech;
  const std::unique_ptr<whisper_vad_segments, FreeSegments> segments(
      whisper_vad_segments_from_samples(context_.get(), params, samples.data(),
                                        static_cast<int>(samples.size())));
  if (!segments)
    return fail("Failed to run voice-activity detection");

  const int count = whisper_vad_segments_n_segments(segments.get());
  // The overlap is in seconds, hence the factor 100: 0.1 s becomes 10 centiseconds, or 1600
  // samples.
  const std::size_t overlap = to_sample(params.samples_overlap * 100.0f);
  // The early return for empty input keeps this subtraction from wrapping.
  const std::size_t last_sample = samples.size() - 1;
  for (int i = 0; i < count; ++i) {
    const bool last = i == count - 1;
    const std::size_t start =
        std::min(to_sample(whisper_vad_segments_get_segment_t0(segments.get(), i)), last_sample);
    std::size_t end =
        std::min(to_sample(whisper_vad_segments_get_segment_t1(segments.get(), i)), last_sample);
    // With an overlap of 1600, a segment from 1.0 s to 2.5 s copies samples 16000 up to 41600,
    // then gets 1600 zeros.
    if (!last)
      end = std::min(end + overlap, last_sample);
    // Clamping can leave a segment with no length; it then adds neither sound nor gap.
    if (end <= start)
      continue;
    speech.insert(speech.end(), samples.begin() + start, samples.begin() + end);
    if (!last)
      speech.insert(speech.end(), kGapSamples, 0.0f);
  }
  return speech;
}

}  // namespace vorla
