/*
 * Turns hotkey and command-line events into dictations. The event loop starts and stops the
 * microphone, and a long enough recording goes to the pipeline runner, which transcribes it,
 * cleans the text, delivers it and records it. The shared status holds the parts together: a
 * recording begins only from idle and ends only from recording, so events that come while a
 * dictation is being processed are dropped. Errors the user must see go into the status or into
 * hotkey_error.
 */
#include "app/state/dictation.h"

#include "app/state/permissions_json.h"
#include "app/state/state_log.h"
#include "app/state/status_control.h"
#include "core/pipeline/dictation_text.h"
#include "core/pipeline/rules_formatter.h"

namespace vorla {
namespace {

constexpr const char* kNoAccessibility =
    "Vorla trenger tilgang til Tilgjengelighet for hurtigtasten.";
constexpr const char* kNoGlobalShortcuts =
    "Skrivebordet gir ingen global hurtigtast. Knytt «vorla toggle» til en tastatursnarvei.";
constexpr const char* kTextLeftOnClipboard =
    "Teksten ligger på utklippstavlen. Lim inn med Ctrl+V.";

// Starts the listener, retrying every LISTENER_RETRY_DELAY while the keyboard cannot be
// observed. Empty when the listener cannot be installed at all (the hotkey error then says
// why) or once a stop is requested on `stop`.
std::optional<HotkeyListener> start_listener_with_retries(const std::shared_ptr<AppState>& state,
                                                          std::stop_token stop) {
  while (!stop.stop_requested()) {
    // The hotkey is read again at each attempt, so one changed during the retries is used at the
    // next.
    auto listener = state->desktop->start_listener(state->settings.current().hotkey);
    if (listener)
      return std::move(*listener);
    if (listener.error().kind == HotkeyError::Kind::NotOffered) {
      state_log->warn("no global hotkey: {}; only the command line starts a dictation",
                      listener.error().detail());
      state->hotkey_error.store(kNoGlobalShortcuts);
      return std::nullopt;
    }
    if (listener.error().kind != HotkeyError::Kind::TapUnavailable) {
      state->hotkey_error.store("Klarte ikke å installere tastaturlytteren: " +
                                listener.error().detail());
      return std::nullopt;
    }
    // Stored before the wait, so the reason can be read for as long as the retries go on.
    state->hotkey_error.store(kNoAccessibility);
    state->clock.sleep_for(LISTENER_RETRY_DELAY, stop);
  }
  return std::nullopt;
}

void play_cue_if_wanted(const std::shared_ptr<AppState>& state, Cue cue) {
  if (state->settings.current().play_sounds)
    state->desktop->play_cue(cue);
}

}  // namespace

void hotkey_event_loop(const std::shared_ptr<AppState>& state, std::stop_token stop) {
  std::optional<HotkeyListener> listener = start_listener_with_retries(state, stop);
  if (stop.stop_requested())
    return;
  // The command line's events join the listener's; without a listener they come alone.
  Receiver<HotkeyEvent> events =
      listener ? std::move(listener->events()) : make_channel<HotkeyEvent>().second;
  // Stored whether or not a listener runs, and after any hotkey error, so whoever can send a
  // command can also read why the hotkey is missing.
  state->hotkey_commands.store(events.make_sender());
  if (listener) {
    // The settings page shows the keys a desktop assigns, and assigns anew.
    listener->shared_hotkey()->watch_trigger(
        [shell = state->shell] { shell->emit_event("platform", "null"); });
    state->hotkey_listener.store(listener->shared_hotkey());
    state->hotkey_error.store(std::nullopt);
    state->shell->emit_event("permissions",
                             permissions_to_json(state->desktop->accessibility_trusted()));
  }
  // The hotkey's hint depends on whether a listener runs.
  state->shell->emit_event("platform", "null");

  while (const std::optional<HotkeyEvent> event = events.recv(stop)) {
    switch (*event) {
      case HotkeyEvent::Pressed:
        start_recording(state);
        break;
      case HotkeyEvent::Released:
        finish_recording(state);
        break;
      case HotkeyEvent::Toggled:
        // While a dictation is being processed a toggle takes the other branch, where
        // start_recording refuses it.
        if (std::holds_alternative<status::Recording>(current_status(*state)))
          finish_recording(state);
        else
          start_recording(state);
        break;
    }
  }
}

void start_recording(const std::shared_ptr<AppState>& state) {
  const auto may_record = [state](const Status& current) {
    return std::holds_alternative<status::Idle>(current) && !state->updating.load();
  };
  // A first look keeps a press while busy from opening the microphone at all.
  if (!may_record(current_status(*state)))
    return;

  if (auto started = start_capture(state->audio); !started) {
    set_error(state, "Fikk ikke startet mikrofonen. " + started.error().message());
    return;
  }
  // The status may have changed since the first look, so the check is repeated where the new
  // status is decided. Returning nullopt leaves the current status alone and sends control to the
  // cleanup below.
  const bool recording =
      change_status(state, [&may_record](const Status& current) -> std::optional<Status> {
        if (!may_record(current))
          return std::nullopt;
        return status::Recording{};
      });
  if (!recording) {
    // A pause or an update came while the microphone opened.
    stop_capture(state->audio);
    state_log->info("the status changed while the microphone opened; nothing is recorded");
    return;
  }
  play_cue_if_wanted(state, Cue::Start);
  state->runners.timers->post([state] { level_pump(state); });
}

void finish_recording(const std::shared_ptr<AppState>& state) {
  if (!std::holds_alternative<status::Recording>(current_status(*state)))
    return;

  // The microphone stops before the cue plays, so the cue's sound cannot end up in the recording.
  RecordedSpeech recording = stop_capture(state->audio);
  play_cue_if_wanted(state, Cue::Stop);
  // An empty recording (no rate or no channels) has no length either.
  if (recording.seconds() < MIN_RECORDING_SECONDS) {
    // Only a status that is still recording goes back to idle; one set by another thread in the
    // meantime is kept.
    change_status(state, [](const Status& current) -> std::optional<Status> {
      if (!std::holds_alternative<status::Recording>(current))
        return std::nullopt;
      return status::Idle{};
    });
    return;
  }
  // The lambda is mutable so that the samples can be moved on into run_pipeline; in a const lambda
  // the move would turn into a copy.
  const bool queued =
      state->runners.pipeline->post([state, recording = std::move(recording)]() mutable {
        run_pipeline(state, std::move(recording));
      });
  if (!queued)
    state_log->info("the program is quitting; the recording is dropped");
}

void run_pipeline(const std::shared_ptr<AppState>& state, RecordedSpeech recording) {
  // This pointer keeps the engine alive to the end of the dictation, even when setup puts another
  // one in the slot.
  const std::shared_ptr<SpeechEngine> engine = state->speech_engine.get();
  if (!engine) {
    set_error(state, "Talemodellen er ikke lastet enda.");
    return;
  }
  // One copy serves the whole dictation, so settings saved midway take effect from the next one.
  const Settings settings = state->settings.current();

  set_status(state, status::Transcribing{});
  // The formatter is fetched through a callback, so the formatting status shows only when that
  // step is reached, and a formatter that setup stores during transcription can still be used.
  // With none stored, the rules do the cleaning.
  auto text = transcribe_and_clean(
      *engine, recording.samples, settings.language, settings.vocabulary,
      [&]() -> std::shared_ptr<const TextFormatter> {
        set_status(state, status::Formatting{});
        if (auto formatter = state->formatter.get())
          return formatter;
        return std::make_shared<const RulesFormatter>();
      },
      state->clock);
  if (!text) {
    set_error(state, text.error().display());
    return;
  }
  if (text->transcript.text.empty()) {
    set_status(state, status::Idle{});
    return;
  }
  const Transcript& transcript = text->transcript;
  const CleanupResult& cleaned = text->cleaned;

  set_status(state, status::Pasting{});
  // This value stands when pasting is off and the copy succeeds. The notice below also requires
  // paste_enabled, so a user who chose copying is not told.
  Result<PasteOutcome> delivered = PasteOutcome::LeftOnClipboard;
  if (settings.paste_enabled) {
    delivered = state->desktop->paste_text(cleaned.text, settings.restore_clipboard);
  } else if (auto copied = state->desktop->copy_text(cleaned.text); !copied) {
    delivered = std::unexpected(std::move(copied.error()));
  }
  // A failed delivery is only logged: the dictation is still recorded and the status returns to
  // idle.
  if (!delivered)
    state_log->warn("paste failed: {}", delivered.error().display());
  // Told once: from then on the user knows to paste by hand where Vorla cannot.
  const bool tell_left_on_clipboard = settings.paste_enabled && delivered &&
                                      *delivered == PasteOutcome::LeftOnClipboard &&
                                      !state->told_text_left_on_clipboard.exchange(true);

  // Recording comes before the final status, so whoever sees that status can already read the new
  // entry.
  state->records.record_dictation(
      FinishedDictation{.raw = transcript.text,
                        .formatted = cleaned.text,
                        .audio_seconds = recording.seconds(),
                        .transcribe_ms = transcript.transcribe_ms,
                        .format_ms = cleaned.format_ms},
      [&](RecordChange change) {
        state->shell->emit_event(change == RecordChange::History ? "history" : "stats", "null");
      });
  if (tell_left_on_clipboard)
    set_error(state, kTextLeftOnClipboard);
  else
    set_status(state, status::Idle{});
}

}  // namespace vorla
