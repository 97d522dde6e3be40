#include "platform/sound.h"

#include "core/util/log.h"
#include "platform/detached_process.h"

namespace vorla {

std::filesystem::path cue_file(Cue cue) {
  return std::filesystem::path(VORLA_SOUND_DIR) / (cue == Cue::Start ? "start.wav" : "stop.wav");
}

void play_cue(Cue cue) {
  // paplay reaches PulseAudio or PipeWire; aplay plays straight to ALSA where neither runs.
  // The file goes in as an argument of the shell, never as part of its script.
  const std::string arguments[] = {"-c", "paplay \"$1\" || exec aplay -q \"$1\"", "vorla-cue",
                                   cue_file(cue).string()};
  if (auto started = start_detached_process("/bin/sh", arguments); !started) {
    static const auto log = logger("vorla_platform::linux::sound");
    log->debug("could not play a cue: {}", started.error().display());
  }
}

}  // namespace vorla
