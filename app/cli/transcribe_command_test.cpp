/*
 * Runs the whole transcribe command on recordings made on the spot and checks the code, the text
 * and the errors. Small test models with an answer known beforehand do the listening, so a plain
 * tone is enough as sound. run() answers only for VORLA_DATA_DIR, which sends the lookup of
 * settings and installed models to a folder the tests control. That folder is shared by the tests
 * of a process, so whoever fills it has to empty it again.
 */
#include "app/cli/transcribe_command.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/util/testing/scratch_folder.h"
#include "tests/fixtures/test_model_phrases.h"
#include "tests/fixtures/whisper_test_model.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

std::string test_model(std::string_view name) {
  return (fs::path(VORLA_TEST_MODELS_DIR) / name).string();
}

// Two seconds of a quiet stereo tone at 44.1 kHz in the given format, in `folder`.
fs::path write_recording(const fs::path& folder, std::string_view name, int format) {
  const fs::path path = folder / name;
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = format;
  std::vector<float> frames;
  for (int i = 0; i < 2 * 44100; ++i) {
    // A ramp that starts over every 100 samples, or 441 times a second, and climbs from 0 to
    // 0.099. It goes in twice, for left and right, which makes 176,400 floats for 88,200 frames.
    const float value = 0.1f * float(i % 100) / 100.0f;
    frames.insert(frames.end(), {value, value});
  }
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  // The count is in frames, a left and a right value together, and not in single floats.
  sf_writef_float(file, frames.data(), 2 * 44100);
  sf_close(file);
  return path;
}

struct CommandRun {
  int code;
  std::string out;
  std::string err;
};

// A data folder of the desktop program's, empty until a test puts files in it; one per
// process, as tests may run side by side.
fs::path data_folder() {
  return fs::path(::testing::TempDir()) / ("vorla-data-" + std::to_string(::getpid()));
}

CommandRun run(std::vector<std::string> args) {
  // The views point into `args`, which is this function's own copy and so outlives the command.
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out;
  std::ostringstream err;
  const EnvLookup env = [](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "VORLA_DATA_DIR")
      return data_folder().string();
    return std::nullopt;
  };
  const int code = run_transcribe_command(views, out, err, env);
  return {code, out.str(), err.str()};
}

TEST(TranscribeCommandTest, PrintsTheCleanedTextOfWavFlacAndOgg) {
  const testing::ScratchFolder scratch;
  const fs::path files[] = {
      write_recording(scratch.path(), "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16),
      write_recording(scratch.path(), "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16),
      write_recording(scratch.path(), "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS),
  };
  for (const fs::path& file : files) {
    // The language and the vocabulary are given to show that the command takes them; the phrase
    // expected is the same for each format.
    const CommandRun result = run({file.string(), "--model", test_model("whisper-phrase.bin"),
                                   "--language", "nn", "--vocabulary", "Oslo, Bergen"});
    EXPECT_EQ(result.code, 0) << file << ": " << result.err;
    EXPECT_EQ(result.out, std::string(test_models::kPhrase) + "\n") << file;
    EXPECT_EQ(result.err, "") << file;
  }
}

TEST(TranscribeCommandTest, CleansTheTranscriptWithTheRules) {
  const testing::ScratchFolder scratch;
  const fs::path model = scratch / "filler.bin";
  // Makes a model that says "eh, dette er bra". The rules must drop the filler and add the capital
  // and the full stop, so an uncleaned transcript would fail the comparison below.
  auto written = test_models::write_whisper_test_model(VORLA_WHISPER_VOCABULARY_FILE,
                                                       {{"eh, dette er bra"}, {}}, model);
  ASSERT_TRUE(written) << written.error().display();
  const CommandRun result =
      run({write_recording(scratch.path(), "rules.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16).string(),
           "--model", model.string()});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "Dette er bra.\n");
}

TEST(TranscribeCommandTest, VoiceActivityModelCanSilenceEverything) {
  const testing::ScratchFolder scratch;
  // This speech model prints its phrase in the first test. Here the voice-activity model finds no
  // speech, which leaves only the line feed, and still code 0.
  const CommandRun result = run(
      {write_recording(scratch.path(), "vad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16).string(),
       "--model", test_model("whisper-phrase.bin"), "--vad", test_model("vad-never-speech.bin")});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "\n");
}

TEST(TranscribeCommandTest, WithoutAModelUsesTheOneTheSettingsChoose) {
  const testing::ScratchFolder scratch;
  // The path depends on the process id alone, so files of an earlier run with the same id could
  // still lie there.
  fs::remove_all(data_folder());
  const fs::path models = data_folder() / "models";
  fs::create_directories(models);
  // The stream is a temporary that closes at the end of the statement, so the settings are on disk
  // before the command reads them.
  std::ofstream(data_folder() / "settings.json") << R"({"model": "small"})";
  // The phrase model takes the name that the setting "small" leads to, so finding the phrase
  // proves that the settings were followed.
  fs::copy_file(test_model("whisper-phrase.bin"), models / "ggml-nb-whisper-small-q5_0.bin",
                fs::copy_options::overwrite_existing);
  const std::string recording =
      write_recording(scratch.path(), "installed.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16).string();

  const CommandRun transcribed = run({recording});
  EXPECT_EQ(transcribed.code, 0) << transcribed.err;
  EXPECT_EQ(transcribed.out, std::string(test_models::kPhrase) + "\n");

  // The voice-activity model beside it is used too: this one hears no speech.
  fs::copy_file(test_model("vad-never-speech.bin"), models / "ggml-silero-v5.1.2.bin");
  // The arguments are the same as before, so the text can only have gone because of the file just
  // added.
  const CommandRun silenced = run({recording});
  EXPECT_EQ(silenced.code, 0) << silenced.err;
  EXPECT_EQ(silenced.out, "\n");
  // Leaves no model behind for the next test, which counts on finding none in this folder.
  fs::remove_all(data_folder());
}

TEST(TranscribeCommandTest, FailuresAreOneLineAndNonZero) {
  const testing::ScratchFolder scratch;
  const std::string recording =
      write_recording(scratch.path(), "errors.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16).string();
  const std::string missing = (scratch / "missing.wav").string();
  const std::string not_a_model = (scratch / "model.txt").string();
  std::ofstream(not_a_model) << "not a model";

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string first_line;
  };
  // The recording alone fails because the data folder holds no model; with no settings there
  // either, the large one is looked for, hence its name in the message. The case with "sv" names a
  // useless model too, yet ends with code 2, because the language is refused before a model is
  // loaded.
  const Case cases[] = {
      {{}, 2, "vorla: lydfil mangler"},
      {{recording},
       1,
       "vorla: talemodellen " + (data_folder() / "models/ggml-nb-whisper-large-q5_0.bin").string() +
           " finnes ikke. Start Vorla så den lastes ned, eller oppgi --model STI"},
      {{recording, "--language", "sv", "--model", not_a_model}, 2, "vorla: ukjent språk sv"},
      {{recording, "--model"}, 2, "vorla: --model mangler en verdi"},
      {{recording, "--speed", "2"}, 2, "vorla: ukjent valg --speed"},
      {{recording, recording}, 2, "vorla: bare én lydfil om gangen"},
      {{recording, "--model", not_a_model},
       1,
       "vorla: Kunne ikke laste talemodellen. klarte ikke å laste " + not_a_model +
           ": Failed to create a new whisper context."},
  };
  for (const Case& c : cases) {
    const CommandRun result = run(c.args);
    EXPECT_EQ(result.code, c.code) << c.first_line;
    EXPECT_EQ(result.out, "");
    // Only the first line is compared, since usage mistakes have the synopsis after it.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.first_line);
  }

  // Stands outside the table because the message ends with a reason that is not spelled out here.
  // The model is a working one, so the failure must come from the recording.
  const CommandRun unreadable = run({missing, "--model", test_model("whisper-phrase.bin")});
  EXPECT_EQ(unreadable.code, 1);
  EXPECT_TRUE(unreadable.err.starts_with("vorla: kunne ikke lese lydfilen " + missing + ": "))
      << unreadable.err;
  // Exactly one line feed: a failure with code 1 comes without the synopsis.
  EXPECT_EQ(std::count(unreadable.err.begin(), unreadable.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace vorla
