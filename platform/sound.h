#pragma once

#include <filesystem>

namespace vorla {

// The two sounds around a dictation.
enum class Cue {
  // The microphone has opened.
  Start,
  // The recording has ended.
  Stop,
};

// The sound file that `cue` plays.
std::filesystem::path cue_file(Cue cue);

// Starts playing `cue` in a player process of its own and returns at once. Never fails
// towards the caller: a missing player or sound is only logged.
void play_cue(Cue cue);

}  // namespace vorla
