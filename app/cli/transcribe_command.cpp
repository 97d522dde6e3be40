/*
 * Takes one sound file from the command line to printed text: the options are parsed, the
 * installed models are looked up if no speech model was given, the sound becomes 16 kHz mono, and
 * the engine's text is cleaned with the built-in rules. Each step returns a Result, and the first
 * failure ends the run. Options are judged before any file is touched, so a usage mistake gives
 * code 2 even when the recording is missing too.
 */
#include "app/cli/transcribe_command.h"

#include <vector>

#include "app/cli/exit_codes.h"
#include "app/cli/installed_models.h"
#include "core/audio/audio_file.h"
#include "core/audio/to_mono_16k.h"
#include "core/pipeline/dictation_text.h"
#include "core/pipeline/rules_formatter.h"
#include "engine/whisper/whisper_engine.h"

namespace vorla {
namespace {

constexpr std::string_view kSynopsis =
    "bruk: vorla transcribe FIL [--language no|nn|en] [--model STI] [--vad STI] "
    "[--vocabulary \"ord, ord\"]\n";

constexpr std::string_view kHelp =
    "\n"
    "Transkriberer en lydfil (WAV, FLAC eller OGG) slik en diktering ville gjort, rydder\n"
    "teksten med de innebygde reglene og skriver den ut.\n"
    "\n"
    "  --language no|nn|en   språket i opptaket (standard: no)\n"
    "  --model STI           talemodellen (standard: den innstillingene velger)\n"
    "  --vad STI             modellen for stemmeaktivitet (standard: den ved talemodellen)\n"
    "  --vocabulary \"a, b\"   ord som skal skrives slik\n"
    "  --help                vis denne hjelpen\n"
    "\n";

Result<std::vector<float>> read_speech(const std::filesystem::path& file) {
  auto audio = VORLA_TRY(read_audio_file(file));
  if (audio.samples.empty())
    return fail("lydfilen " + file.string() + " inneholder ingen lyd");
  // Taken out first, because the next line moves `audio` away and the message below still needs
  // the rate.
  const std::uint32_t rate = audio.sample_rate;
  std::vector<float> speech = to_mono_16k(std::move(audio));
  // Samples went in, so getting none back is taken as a rate that can't be converted.
  if (speech.empty())
    return fail("kan ikke gjøre om lyd med " + std::to_string(rate) + " Hz til 16 kHz");
  return speech;
}

}  // namespace

Result<TranscribeOptions> parse_transcribe_options(std::span<const std::string_view> args) {
  TranscribeOptions options;
  bool have_file = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Returns before the check for a sound file, so `--help` is enough alone. Mistakes to its
      // left are still reported first, as the words are read in order.
      options.help = true;
      return options;
    }
    if (!arg.starts_with("--")) {
      if (have_file)
        return fail("bare én lydfil om gangen");
      options.audio_file = arg;
      have_file = true;
      continue;
    }
    // Comes before the name is looked at: `--speed` as the last word lacks a value, while `--speed
    // 2` is an unknown option.
    if (i + 1 == args.size())
      return fail(std::string(arg) + " mangler en verdi");
    // Steps past the value, so that the loop does not take it for the sound file.
    const std::string_view value = args[++i];
    if (arg == "--language") {
      const auto language = parse_language(value);
      if (!language)
        return fail("ukjent språk " + std::string(value));
      options.language = *language;
    } else if (arg == "--model") {
      options.model = value;
    } else if (arg == "--vad") {
      options.vad_model = value;
    } else if (arg == "--vocabulary") {
      options.vocabulary = value;
    } else {
      return fail("ukjent valg " + std::string(arg));
    }
  }
  if (!have_file)
    return fail("lydfil mangler");
  return options;
}

Result<TranscribeOptions> with_installed_models(TranscribeOptions options, const EnvLookup& env) {
  // Leaves before the lookup, so a given model works without a data folder or settings.
  if (options.model)
    return options;
  auto installed = VORLA_TRY(installed_models(env));
  options.model = installed.speech;
  // A model given by hand stays. Otherwise this may still end up empty, and the file is then
  // transcribed without one.
  if (!options.vad_model)
    options.vad_model = installed.voice_activity;
  return options;
}

Result<std::string> transcribe_file(const TranscribeOptions& options) {
  auto speech = VORLA_TRY(read_speech(options.audio_file));

  std::optional<std::string> vad;
  if (options.vad_model)
    vad = options.vad_model->string();
  // `value()` throws when no model is set, which is why with_installed_models has to run first.
  auto engine = load_speech_engine(options.model.value().string(), std::move(vad), true);
  if (!engine)
    return fail("Kunne ikke laste talemodellen. " + engine.error().display());

  auto text =
      VORLA_TRY(transcribe_and_clean(**engine, speech, options.language, options.vocabulary,
                                     [] { return std::make_shared<const RulesFormatter>(); }));
  return std::move(text.cleaned.text);
}

int run_transcribe_command(std::span<const std::string_view> args, std::ostream& out,
                           std::ostream& err, const EnvLookup& env) {
  auto options = parse_transcribe_options(args);
  if (!options) {
    err << "vorla: " << options.error().display() << "\n" << kSynopsis;
    return EXIT_CODE_USAGE;
  }
  if (options->help) {
    out << kSynopsis << kHelp << EXIT_CODES_HELP;
    return EXIT_CODE_SUCCESS;
  }
  // The options are moved out here, so `options` must not be read further down.
  auto complete = with_installed_models(std::move(*options), env);
  if (!complete) {
    err << "vorla: " << complete.error().display() << "\n";
    return EXIT_CODE_FAILURE;
  }
  auto text = transcribe_file(*complete);
  if (!text) {
    err << "vorla: " << text.error().display() << "\n";
    return EXIT_CODE_FAILURE;
  }
  // A recording without speech is no failure: the text is empty, and a lone line feed is printed
  // with code 0.
  out << *text << "\n";
  return EXIT_CODE_SUCCESS;
}

}  // namespace vorla
