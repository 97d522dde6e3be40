/*
 * Gets whisper.cpp's timings by catching its log: one callback gathers the printed report in a
 * string, which is then searched line by line for each phase's label. Figures whose label never
 * appears stay zero.
 */
#include "bench/whisper_timings.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace vorla::bench {
namespace {

void drop_log(ggml_log_level, const char*, void*) {}

void append_log(ggml_log_level, const char* text, void* lines) {
  *static_cast<std::string*>(lines) += text;
}

// "<name> time = <total> ms / <runs> runs (...)"
void read_phase(const std::string& line, const char* name, WhisperPhase& phase) {
  // From "encode time = 50.00 ms / 2 runs", the name "encode" gives total_ms 50 and runs 2.
  const std::string label = std::string(name) + " time =";
  const std::size_t at = line.find(label);
  if (at != std::string::npos)
    std::sscanf(line.c_str() + at + label.size(), "%lf ms / %d", &phase.total_ms, &phase.runs);
}

}  // namespace

WhisperTimings read_whisper_timings(whisper_context* context) {
  std::string printed;
  whisper_log_set(append_log, &printed);
  whisper_print_timings(context);
  // The callback holds a pointer to the local `printed`, so it must be replaced before this
  // function returns, or later log lines would write to a dead string.
  whisper_log_set(drop_log, nullptr);

  WhisperTimings timings;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    // The 10 here and the 11 below are the lengths of the labels, so sscanf starts right after the
    // "=".
    if (const std::size_t at = line.find("mel time ="); at != std::string::npos)
      std::sscanf(line.c_str() + at + 10, "%lf", &timings.mel_ms);
    if (const std::size_t at = line.find("fallbacks ="); at != std::string::npos)
      std::sscanf(line.c_str() + at + 11, "%d", &timings.fallbacks);
    read_phase(line, "sample", timings.sample);
    read_phase(line, "encode", timings.encode);
    read_phase(line, "decode", timings.single);
    read_phase(line, "batchd", timings.batch);
    read_phase(line, "prompt", timings.prompt);
  }
  return timings;
}

}  // namespace vorla::bench
