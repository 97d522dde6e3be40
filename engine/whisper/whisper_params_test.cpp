/*
 * Pins the chosen whisper.cpp settings value by value, so a changed setting has to be changed here
 * as well. The thread count is tested both as a plain function of a number and against the real
 * affinity mask. Fields left alone are compared with the library's own defaults rather than with
 * fixed numbers.
 */
#include "engine/whisper/whisper_params.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <limits>
#include <string>

namespace vorla {
namespace {

TEST(WhisperParamsTest, OneThreadPerProcessorUpToEight) {
  // Covers both sides of each limit: 0 and 1 around the fallback, 8 and 9 around the maximum.
  const std::pair<long, int> cases[] = {{-1, 4}, {0, 4}, {1, 1}, {2, 2}, {8, 8}, {9, 8}, {64, 8}};
  for (const auto& [online, threads] : cases)
    EXPECT_EQ(whisper_thread_count(online), threads) << online;
}

// Pinned to one processor (as taskset or a container's cpuset would), the thread count
// follows the pin, not the machine's online processors.
TEST(WhisperParamsTest, ThreadsFollowTheProcessorsThisProcessMayUse) {
  // Kept for the whole test: it gives the expected count, a processor that may be pinned to, and
  // the mask to restore.
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(whisper_thread_count(), whisper_thread_count(CPU_COUNT(&allowed)));
  int first = 0;
  // Processor 0 need not be allowed: with a mask of 2 and 3 this stops at 2. It ends because a
  // running thread has at least one processor.
  while (!CPU_ISSET(first, &allowed))
    ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int pinned = whisper_thread_count();
  // The mask is restored before the result is checked, so a wrong count does not leave later tests
  // pinned to one processor.
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(pinned, 1);
}

TEST(WhisperParamsTest, TranscriptionSearchesWithFiveBeamsAndTheFixedThresholds) {
  // Named variables, because the parameters only point into these strings and are read until the
  // end of the test.
  const std::string prompt = "Dette er diktert tekst. Ord: Oslo.";
  const std::string vad_model = "/models/silero.bin";
  const whisper_full_params p = transcription_params(Language::Nn, prompt, vad_model.c_str());

  EXPECT_EQ(p.strategy, WHISPER_SAMPLING_BEAM_SEARCH);
  EXPECT_EQ(p.beam_search.beam_size, 5);
  EXPECT_EQ(p.beam_search.patience, -1.0f);
  EXPECT_EQ(p.n_threads, whisper_thread_count());
  EXPECT_FALSE(p.translate);
  EXPECT_TRUE(p.no_context);
  // Compares the characters, as the code is a literal elsewhere.
  EXPECT_STREQ(p.language, "nn");
  // Compares addresses, not text: the parameters must point at the caller's string. The same goes
  // for the model path below.
  EXPECT_EQ(p.initial_prompt, prompt.c_str());
  EXPECT_TRUE(p.suppress_blank);
  EXPECT_TRUE(p.suppress_nst);
  EXPECT_EQ(p.temperature, 0.0f);
  // Exact comparison works for these floats because both sides come from the same literal, with no
  // arithmetic between.
  EXPECT_EQ(p.temperature_inc, 0.2f);
  EXPECT_EQ(p.entropy_thold, 2.4f);
  EXPECT_EQ(p.logprob_thold, -1.0f);
  EXPECT_EQ(p.no_speech_thold, 0.6f);

  EXPECT_TRUE(p.vad);
  EXPECT_EQ(p.vad_model_path, vad_model.c_str());
  EXPECT_EQ(p.vad_params.threshold, 0.3f);
  EXPECT_EQ(p.vad_params.min_speech_duration_ms, 200);
  EXPECT_EQ(p.vad_params.min_silence_duration_ms, 100);
  EXPECT_EQ(p.vad_params.max_speech_duration_s, std::numeric_limits<float>::max());
  EXPECT_EQ(p.vad_params.speech_pad_ms, 200);
  EXPECT_EQ(p.vad_params.samples_overlap, 0.1f);
}

TEST(WhisperParamsTest, FieldsNotChosenKeepWhisperDefaults) {
  const whisper_full_params chosen = transcription_params(Language::No, "", nullptr);
  // Must be asked for the same strategy, since the library's defaults for fields such as
  // `greedy.best_of` depend on it.
  const whisper_full_params defaults = whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
  EXPECT_EQ(chosen.n_max_text_ctx, defaults.n_max_text_ctx);
  EXPECT_EQ(chosen.offset_ms, defaults.offset_ms);
  EXPECT_EQ(chosen.duration_ms, defaults.duration_ms);
  EXPECT_EQ(chosen.single_segment, defaults.single_segment);
  EXPECT_EQ(chosen.token_timestamps, defaults.token_timestamps);
  EXPECT_EQ(chosen.max_len, defaults.max_len);
  EXPECT_EQ(chosen.max_tokens, defaults.max_tokens);
  EXPECT_EQ(chosen.detect_language, defaults.detect_language);
  EXPECT_EQ(chosen.greedy.best_of, defaults.greedy.best_of);
  EXPECT_EQ(chosen.length_penalty, defaults.length_penalty);
  EXPECT_EQ(chosen.audio_ctx, defaults.audio_ctx);
  // A null path is the only thing that turns detection off, so this covers the other side of the
  // test above.
  EXPECT_FALSE(chosen.vad);
  EXPECT_EQ(chosen.vad_model_path, nullptr);
}

TEST(WhisperParamsTest, ModelsLoadWithFlashAttentionOnTheFirstDeviceAndNoTokenTimestamps) {
  // Both values are tried, to show that `use_gpu` is passed on and changes none of the other
  // fields.
  for (const bool use_gpu : {true, false}) {
    const whisper_context_params p = speech_context_params(use_gpu);
    EXPECT_EQ(p.use_gpu, use_gpu);
    EXPECT_TRUE(p.flash_attn);
    EXPECT_EQ(p.gpu_device, 0);
    EXPECT_FALSE(p.dtw_token_timestamps);
    EXPECT_EQ(p.dtw_aheads_preset, WHISPER_AHEADS_NONE);
    EXPECT_EQ(p.dtw_n_top, -1);
    EXPECT_EQ(p.dtw_aheads.n_heads, 0u);
    EXPECT_EQ(p.dtw_aheads.heads, nullptr);
    EXPECT_EQ(p.dtw_mem_size, std::size_t{128} * 1024 * 1024);
  }
}

}  // namespace
}  // namespace vorla
