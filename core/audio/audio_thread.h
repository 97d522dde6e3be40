#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <variant>

#include "core/audio/audio_error.h"
#include "core/audio/capture_host.h"
#include "core/audio/level_cell.h"
#include "core/audio/recorded_speech.h"
#include "core/util/channel.h"
#include "core/util/oneshot.h"
#include "core/util/thread.h"

namespace vorla {

// A recording starts with room for this many seconds of samples (sample_rate × 30); it
// grows beyond that as needed, without limit.
inline constexpr std::size_t CAPTURE_PREALLOC_SECONDS = 30;

using StartReply = std::expected<void, AudioError>;

struct StartCommand {
  OneshotSender<StartReply> reply;
};
struct StopCommand {
  OneshotSender<RecordedSpeech> reply;
};
using AudioCommand = std::variant<StartCommand, StopCommand>;

// What the rest of the program holds of the audio thread. Copies share the thread.
struct AudioHandle {
  // First, so that it goes last: the last handle closes the command channel, which ends
  // the thread, and then joins it.
  std::shared_ptr<JoiningThread> thread;
  Sender<AudioCommand> commands;
  std::shared_ptr<const LevelCell> level;
};

// Starts the thread "vorla-audio", which owns the input stream, converts a running
// recording as its samples arrive, and answers commands in arrival order until every copy
// of the handle is gone; the last copy joins it. Stops the process when the thread cannot
// be created.
AudioHandle spawn_audio_thread(std::shared_ptr<CaptureHost> host);

// Starts recording the default input device, replacing a recording that is running.
// Blocks until the audio thread has opened and started the stream.
std::expected<void, AudioError> start_capture(const AudioHandle& audio);

// Ends the recording and returns it converted for speech recognition; the audio thread
// converts a recording while it runs, so only its last moments are left for the stop. The
// empty recording when none was running or the audio thread is gone.
RecordedSpeech stop_capture(const AudioHandle& audio);

// The root mean square of the latest capture buffer; 0.0 after a stop.
float current_level(const AudioHandle& audio);

}  // namespace vorla
