#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

#include "app/state/app_state.h"
#include "core/audio/recorded_speech.h"

namespace vorla {

// Recordings shorter than this are dropped without being transcribed.
inline constexpr double MIN_RECORDING_SECONDS = 0.4;
// Between attempts to start the hotkey listener while the keyboard cannot be observed.
inline constexpr std::chrono::seconds LISTENER_RETRY_DELAY{2};

// The body of "vorla-hotkey-events": starts the hotkey listener (retrying while the
// keyboard cannot be observed) and turns its presses and releases into dictations, until
// the listener ends or a stop is requested on `stop`; the listener then goes with its tap.
void hotkey_event_loop(const std::shared_ptr<AppState>& state, std::stop_token stop);

// A press: starts the microphone when the program is idle.
void start_recording(const std::shared_ptr<AppState>& state);

// A release: stops the microphone and hands a long enough recording to the pipeline runner.
void finish_recording(const std::shared_ptr<AppState>& state);

// One dictation's task on "vorla-pipeline": transcribe, clean up, paste, record.
void run_pipeline(const std::shared_ptr<AppState>& state, RecordedSpeech recording);

}  // namespace vorla
