/*
 * Writes short stereo ramps with libsndfile, reads them back through read_audio_file and compares
 * rate, channel count and samples. write_stereo returns the samples it wrote, so a file in a given
 * format is checked against its own source. A second test covers the error result for text posing
 * as a WAV file and for a path that does not exist.
 */
#include "core/audio/audio_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/util/testing/scratch_folder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

// Writes a stereo file whose left channel counts up and right channel counts down.
CapturedAudio write_stereo(const fs::path& path, int format, int rate) {
  CapturedAudio audio{{}, static_cast<std::uint32_t>(rate), 2};
  // Frame 50 is {0.25, -0.25}: the opposite signs would show swapped channels, and the peak of
  // 0.495 stays clear of clipping.
  for (int i = 0; i < 100; ++i)
    audio.samples.insert(audio.samples.end(), {i / 200.0f, -i / 200.0f});
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  // The count is in frames, not samples: 100 stereo frames are 200 floats.
  sf_writef_float(file, audio.samples.data(), 100);
  sf_close(file);
  return audio;
}

TEST(AudioFileTest, ReadsInterleavedFloatsAtTheFileRate) {
  const testing::ScratchFolder scratch;
  const fs::path& dir = scratch.path();
  struct Case {
    const char* name;
    int format;
    float tolerance;
  };
  // The tolerance follows the encoding: floats must come back equal, 16-bit samples within one
  // step of 1/32768, and lossy Vorbis only near the original.
  const Case cases[] = {
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f},
      {"pcm.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.0f / 32768},
      {"lossy.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.05f},
  };
  for (const Case& c : cases) {
    const CapturedAudio written = write_stereo(dir / c.name, c.format, 44100);
    const auto read = read_audio_file(dir / c.name);
    ASSERT_TRUE(read) << c.name << ": " << read.error().display();
    EXPECT_EQ(read->sample_rate, 44100u) << c.name;
    EXPECT_EQ(read->channels, 2) << c.name;
    // Asserted before the loop, which indexes both vectors by the written length.
    ASSERT_EQ(read->samples.size(), written.samples.size()) << c.name;
    for (std::size_t i = 0; i < written.samples.size(); ++i)
      ASSERT_NEAR(read->samples[i], written.samples[i], c.tolerance) << c.name << " at " << i;
  }
}

TEST(AudioFileTest, UnreadableFilesNameTheFileAndTheCause) {
  const testing::ScratchFolder scratch;
  const fs::path text = scratch / "notes.wav";
  std::ofstream(text) << "not sound";
  const auto read = read_audio_file(text);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "kunne ikke lese lydfilen " + text.string());
  ASSERT_EQ(read.error().causes().size(), 1u);
  EXPECT_FALSE(read.error().causes()[0].empty());

  EXPECT_FALSE(read_audio_file(scratch / "missing.flac"));
}

}  // namespace
}  // namespace vorla
