/*
 * Checks the two cue files on disk and the shell command that plays them, with fake players on
 * PATH so that nothing sounds.
 */
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/testing/program_test_support.h"

namespace vorla {
namespace {

TEST(PlayCueTest, BothCuesAreShortWaveFiles) {
  for (Cue cue : {Cue::Start, Cue::Stop}) {
    std::ifstream file(cue_file(cue), std::ios::binary);
    // Zeroed, so a missing file fails the comparisons below. A WAVE file has "RIFF" in bytes 0 to
    // 3, its size in 4 to 7 and "WAVE" in 8 to 11.
    char header[12] = {};
    file.read(header, sizeof header);
    EXPECT_EQ(std::string(header, 4), "RIFF") << cue_file(cue);
    EXPECT_EQ(std::string(header + 8, 4), "WAVE") << cue_file(cue);
    EXPECT_LT(std::filesystem::file_size(cue_file(cue)), 20'000u) << "a short sound";
  }
  EXPECT_NE(cue_file(Cue::Start), cue_file(Cue::Stop));
}

TEST(PlayCueTest, PlaysWithPaplayAndFallsBackToAplay) {
  {
    testing::FakePrograms fakes;
    fakes.add("paplay");
    fakes.add("aplay");
    play_cue(Cue::Start);
    EXPECT_EQ(fakes.calls_once("paplay " + cue_file(Cue::Start).string() + "\n"),
              "paplay " + cue_file(Cue::Start).string() + "\n");
  }
  {
    // Both FakePrograms use one folder, named after the process id, so the first must be gone,
    // with its recorded calls, before this one is made.
    testing::FakePrograms fakes;
    fakes.add("paplay", 1);  // no sound server
    fakes.add("aplay");
    play_cue(Cue::Stop);
    const std::string file = cue_file(Cue::Stop).string();
    const std::string expected = "paplay " + file + "\naplay -q " + file + "\n";
    EXPECT_EQ(fakes.calls_once(expected), expected);
  }
}

}  // namespace
}  // namespace vorla
