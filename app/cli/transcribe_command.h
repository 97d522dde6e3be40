#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "app/state/data_folder.h"
#include "core/settings/language.h"
#include "core/util/error.h"

namespace vorla {

// `vorla transcribe FILE [--language no|nn|en] [--model PATH] [--vad PATH]
//  [--vocabulary "a, b"]`: transcribes a sound file the way a dictation would and prints
// the cleaned text.
struct TranscribeOptions {
  std::filesystem::path audio_file;
  Language language = Language::No;
  std::optional<std::filesystem::path> model;  // by default the one the settings choose
  std::optional<std::filesystem::path> vad_model;
  std::string vocabulary;  // as typed, terms separated by commas or line feeds
  bool help = false;       // asked for the usage text instead
};

// The options after the word "transcribe".
Result<TranscribeOptions> parse_transcribe_options(std::span<const std::string_view> args);

// Fills in the models the program has fetched for the settings (found through `env`) when
// no model was given; a given model is used with the voice-activity model given, if any.
Result<TranscribeOptions> with_installed_models(TranscribeOptions options, const EnvLookup& env);

// The cleaned text of the file. `options.model` must be set.
Result<std::string> transcribe_file(const TranscribeOptions& options);

// Runs the command: the text and a line feed on `out` (or the usage text, when asked for),
// or one line on `err` and a non-zero exit code (2 for a usage mistake, 1 for a failure).
int run_transcribe_command(std::span<const std::string_view> args, std::ostream& out,
                           std::ostream& err, const EnvLookup& env);

}  // namespace vorla
