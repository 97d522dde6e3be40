#include "platform/sound.h"

#include "core/util/child_process.h"
#include "core/util/log.h"
#include "core/util/program_folder.h"

namespace vorla {

namespace {

constinit TargetLogger sound_log{"vorla_platform::linux::sound"};

// An installed program's own share/vorla/sounds; the build's folder for one run from the
// build tree.
std::filesystem::path sound_folder() {
  if (auto installed = installed_program_folder(running_executable()))
    return *installed / "share" / "vorla" / "sounds";
  return VORLA_SOUND_DIR;
}

}  // namespace

std::filesystem::path cue_file(Cue cue) {
  static const std::filesystem::path folder = sound_folder();
  return folder / (cue == Cue::Start ? "start.wav" : "stop.wav");
}

void play_cue(Cue cue) {
  // paplay reaches PulseAudio or PipeWire; aplay plays straight to ALSA where neither runs.
  // The file goes in as an argument of the shell, never as part of its script.
  const ChildCommand play{.program = "/bin/sh",
                          .arguments = {"-c", "paplay \"$1\" || exec aplay -q \"$1\"", "vorla-cue",
                                        cue_file(cue).string()}};
  if (auto started = start_detached_process(play); !started)
    sound_log->debug("could not play a cue: {}", started.error().display());
}

}  // namespace vorla
